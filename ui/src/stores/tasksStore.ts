import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { BoardTask, LaunchResult, Task, WorkspaceItem } from "../bridge/types";
import { enabledUnique } from "../helpers/entries";

const COMPLETED_PAGE_MS = 2_592_000_000; // 30 days

export interface TasksState {
  tasks: BoardTask[];
  completed: Task[];
  completedBefore: number | null;
  loadingOlder: boolean;
  workspaces: Record<string, WorkspaceItem[]>;
  statuses: Record<string, string>; // "taskId:itemId" → status
  results: Record<string, LaunchResult[]>;
  opening: Record<string, true>;
  error: string | null;
  planningBusy: boolean;
  refresh(): Promise<void>;
  refreshStatus(): Promise<void>;
  empty(): void;
}

let generation = 0;
let statusRunning = false;
let statusAgain = false;

export const tasksStore = createStore<TasksState>()((set, get) => ({
  tasks: [],
  completed: [],
  completedBefore: null,
  loadingOlder: false,
  workspaces: {},
  statuses: {},
  results: {},
  opening: {},
  error: null,
  planningBusy: false,

  async refresh() {
    if (get().planningBusy) return;
    const gen = ++generation;
    const bound = Date.now() + 1;
    try {
      const [tasks, completed] = await Promise.all([api.tasksList(), api.tasksListCompleted(bound)]);
      const lists = await Promise.all(tasks.map((t) => api.workspaceGet(t.id)));
      if (gen !== generation) return;
      const workspaces: Record<string, WorkspaceItem[]> = {};
      tasks.forEach((t, i) => {
        workspaces[t.id] = enabledUnique(lists[i]);
      });
      set({ tasks, completed, workspaces, completedBefore: bound - COMPLETED_PAGE_MS });
    } catch (e) {
      if (gen === generation) set({ error: errorText(e) });
      return;
    }
    await get().refreshStatus();
  },

  // One status request at a time; a call meanwhile asks for one more run afterwards.
  async refreshStatus() {
    const ids = Object.keys(get().workspaces).filter((id) => get().workspaces[id].length > 0);
    if (ids.length === 0) return;
    if (statusRunning) {
      statusAgain = true;
      return;
    }
    statusRunning = true;
    try {
      const answer = await api.itemsStatus(ids);
      const statuses: Record<string, string> = {};
      for (const s of answer) if (s.task_id !== null) statuses[`${s.task_id}:${s.item_id}`] = s.status;
      set({ statuses });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      statusRunning = false;
      if (statusAgain) {
        statusAgain = false;
        void get().refreshStatus();
      }
    }
  },

  // Everything shown goes at once (after all data was deleted); answers in flight are dropped.
  empty() {
    generation++;
    set({ tasks: [], completed: [], workspaces: {}, statuses: {}, results: {}, opening: {}, error: null });
  },
}));
