import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { DayBlock } from "../bridge/types";
import { tasksStore } from "./tasksStore";
import { weekBoardStore } from "./weekBoardStore";

export interface DayBlocksState {
  date: string;
  blocks: DayBlock[];
  error: string | null;
  busy: boolean;
  refresh(date: string): Promise<void>;
  create(taskId: string, date: string, startMinute: number, endMinute: number): Promise<void>;
  update(id: string, startMinute: number, endMinute: number): Promise<void>;
  remove(id: string): Promise<void>;
}

let generation = 0;

export const dayBlocksStore = createStore<DayBlocksState>()((set, get) => {
  // Every block change: one at a time, then the tasks, the board and the day again.
  async function change(run: () => Promise<void>): Promise<void> {
    if (get().busy || weekBoardStore.getState().busy) return;
    set({ busy: true, error: null });
    try {
      await run();
      await tasksStore.getState().refresh();
      await weekBoardStore.getState().refresh();
      await get().refresh(weekBoardStore.getState().selected);
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  }

  return {
    date: "",
    blocks: [],
    error: null,
    busy: false,

    async refresh(date) {
      const gen = ++generation;
      // Blocks of one day are never shown under another.
      if (date !== get().date) set({ date, blocks: [] });
      try {
        const blocks = await api.timeBlocksDay(date);
        if (gen === generation) set({ blocks });
      } catch (e) {
        if (gen === generation) set({ error: errorText(e) });
      }
    },

    create: (taskId, date, startMinute, endMinute) =>
      change(async () => {
        const answer = await api.timeBlockCreate(taskId, date, startMinute, endMinute);
        weekBoardStore.setState({
          undo: answer.undo ? { task: answer.task, undo: answer.undo } : null,
          error: null,
        });
      }),

    update: (id, startMinute, endMinute) =>
      change(async () => {
        await api.timeBlockUpdate(id, startMinute, endMinute);
        weekBoardStore.setState({ undo: null });
      }),

    remove: (id) =>
      change(async () => {
        await api.timeBlockDelete(id);
        weekBoardStore.setState({ undo: null });
      }),
  };
});
