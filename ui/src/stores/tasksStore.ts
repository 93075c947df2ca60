import { createStore } from "zustand/vanilla";
import { shallow } from "zustand/vanilla/shallow";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import { afterTurn, together } from "../bridge/transport";
import type { BoardTask, LaunchRecord, LaunchResult, NewTask, Task, TaskPatch, WorkspaceItem } from "../bridge/types";
import { enabledUnique } from "../helpers/entries";
import { renumberAround, replaceById } from "../helpers/order";
import { launchesStore } from "./launchesStore";

const COMPLETED_PAGE_MS = 2_592_000_000; // 30 days
export const LAUNCH_RESULTS_MS = 15_000;
export const LAUNCH_RECHECK_MS = 2_500;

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
  add(input: NewTask): Promise<boolean>;
  update(id: string, patch: TaskPatch): Promise<boolean>;
  dismissOverdue(ids: string[]): Promise<boolean>;
  complete(id: string): Promise<boolean>;
  uncomplete(id: string): Promise<boolean>;
  remove(id: string): Promise<boolean>;
  refresh(): Promise<void>;
  refreshStatus(): Promise<void>;
  savePlanning(tasks: BoardTask[], action: () => Promise<unknown>): Promise<boolean>;
  reorder(id: string, beforeId: string | null, afterId: string | null, projectId?: string | null): Promise<boolean>;
  showOlder(): Promise<void>;
  recordLaunch(record: LaunchRecord): void;
  openWorkspace(taskId: string): Promise<void>;
  empty(): void;
}

let generation = 0;
let statusRunning = false;
let statusAgain = false;

export const tasksStore = createStore<TasksState>()((set, get) => {
  // Every plain mutation: run, note the outcome, then reload whatever happened.
  async function mutate(run: () => Promise<unknown>): Promise<boolean> {
    let ok: boolean;
    try {
      await run();
      set({ error: null });
      ok = true;
    } catch (e) {
      set({ error: errorText(e) });
      ok = false;
    }
    await get().refresh();
    return ok;
  }

  return {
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

    add: (input) => mutate(() => api.taskCreate(input)),
    update: (id, patch) => mutate(() => api.taskUpdate(id, patch)),
    dismissOverdue: (ids) => mutate(() => api.tasksDismissOverdue(ids)),
    complete: (id) => mutate(() => api.taskComplete(id)),
    uncomplete: (id) => mutate(() => api.taskUncomplete(id)),
    remove: (id) => mutate(() => api.taskDelete(id)),

    async refresh() {
      if (get().planningBusy) return;
      const gen = ++generation;
      const bound = Date.now() + 1;
      let tasks: BoardTask[];
      let completed: Task[];
      let lists: WorkspaceItem[][];
      try {
        // The completed list (tens of MB in a busy month) goes last, so that the calls made
        // beside it, the session's state at start among them, are answered first.
        [tasks, completed] = await Promise.all([api.tasksList(), afterTurn(() => api.tasksListCompleted(bound))]);
        if (gen !== generation) return;
        // One message for them all: a list of thousands of open tasks stays one round trip.
        lists = await Promise.all(together(() => tasks.map((t) => api.workspaceGet(t.id))));
      } catch (e) {
        if (gen === generation) set({ error: errorText(e) });
        return;
      }
      if (gen !== generation) return;
      const workspaces: Record<string, WorkspaceItem[]> = {};
      tasks.forEach((t, i) => {
        workspaces[t.id] = enabledUnique(lists[i]);
      });
      set({ tasks, completed, workspaces, completedBefore: bound - COMPLETED_PAGE_MS });
      await get().refreshStatus();
    },

    // One status request at a time; a call meanwhile asks for one more run afterwards.
    async refreshStatus() {
      const { workspaces } = get();
      const ids = Object.keys(workspaces).filter((id) => workspaces[id].length > 0);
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
        // The check runs every few seconds; the cards draw again only when a status changed.
        if (!shallow(statuses, get().statuses)) set({ statuses });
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

    // The frame of every planning change: shown at once, put back when refused.
    async savePlanning(tasks, action) {
      if (get().planningBusy) return false;
      const kept = get().tasks;
      generation++;
      set({ tasks, planningBusy: true, error: null });
      try {
        await action();
      } catch (e) {
        set({ tasks: kept, planningBusy: false, error: errorText(e) });
        return false;
      }
      set({ planningBusy: false });
      await get().refresh();
      return true;
    },

    async reorder(id, beforeId, afterId, projectId) {
      const { tasks, planningBusy } = get();
      if (planningBusy) return false;
      const task = tasks.find((t) => t.id === id);
      if (!task || task.status !== "todo") return false;
      const moving = projectId !== undefined;
      const target = moving ? projectId : task.project_id;
      const moved = { ...task, project_id: target };
      const list = tasks.filter((t) => t.project_id === target);
      const shown = replaceById(tasks, renumberAround(list, moved, beforeId, afterId, "sort_order"));
      return get().savePlanning(shown, () =>
        moving ? api.taskMoveProject(id, projectId, beforeId, afterId) : api.taskReorder(id, beforeId, afterId),
      );
    },

    async showOlder() {
      const { completedBefore, loadingOlder } = get();
      if (completedBefore === null || loadingOlder) return;
      const gen = generation;
      set({ loadingOlder: true });
      try {
        const older = await api.tasksListCompleted(completedBefore);
        if (gen === generation) {
          set({ completed: [...get().completed, ...older], completedBefore: completedBefore - COMPLETED_PAGE_MS });
        }
      } catch (e) {
        set({ error: errorText(e) });
      } finally {
        set({ loadingOlder: false });
      }
    },

    recordLaunch(record) {
      const taskId = record.task_id;
      if (taskId !== null) {
        const results = record.results;
        set({ results: { ...get().results, [taskId]: results }, error: null });
        // A newer launch of the task keeps its own 15 seconds.
        setTimeout(() => {
          if (get().results[taskId] !== results) return;
          const { [taskId]: _gone, ...rest } = get().results;
          set({ results: rest });
        }, LAUNCH_RESULTS_MS);
      }
      void get().refreshStatus();
      setTimeout(() => void get().refreshStatus(), LAUNCH_RECHECK_MS);
    },

    async openWorkspace(taskId) {
      set({ opening: { ...get().opening, [taskId]: true } });
      try {
        const record = await api.workspaceOpen(taskId);
        get().recordLaunch(record);
        launchesStore.getState().accept(record);
      } catch (e) {
        set({ error: errorText(e) });
      } finally {
        const { [taskId]: _done, ...rest } = get().opening;
        set({ opening: rest });
      }
    },

    // Everything shown goes at once (after all data was deleted); answers in flight are dropped.
    empty() {
      generation++;
      set({ tasks: [], completed: [], workspaces: {}, statuses: {}, results: {}, opening: {}, error: null });
    },
  };
});
