import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { BoardDay, BoardTask, ScheduleAnswer } from "../bridge/types";
import { dayInWeek, todayText, weekStart } from "../helpers/dates";
import { renumberAround, replaceById } from "../helpers/order";
import { tasksStore } from "./tasksStore";

export interface WeekBoardState {
  start: string;
  selected: string;
  days: BoardDay[];
  error: string | null;
  busy: boolean;
  undo: ScheduleAnswer | null;
  select(day: string): void;
  changeWeek(start: string): Promise<void>;
  refresh(): Promise<void>;
  schedule(taskId: string, date: string | null, beforeId: string | null, afterId: string | null): Promise<void>;
  restore(): Promise<void>;
  dismissUndo(): void;
}

let generation = 0;

const planningBusy = () => tasksStore.getState().planningBusy;

export const weekBoardStore = createStore<WeekBoardState>()((set, get) => ({
  start: weekStart(todayText()),
  selected: todayText(),
  days: [],
  error: null,
  busy: false,
  undo: null,

  select(day) {
    set({ selected: day });
  },

  async changeWeek(start) {
    set({ start, days: [], selected: dayInWeek(start, get().selected, todayText()) });
    await get().refresh();
  },

  async refresh() {
    if (get().busy || planningBusy()) return;
    const gen = ++generation;
    const tasks = tasksStore.getState().tasks;
    let days: BoardDay[];
    try {
      days = await api.boardWeek(get().start);
    } catch (e) {
      if (gen === generation) set({ error: errorText(e) });
      return;
    }
    if (gen !== generation || get().busy || planningBusy()) return;
    // The board must never show an older planning state than the task list.
    if (tasksStore.getState().tasks !== tasks) return get().refresh();
    set({ days, error: null });
  },

  async schedule(taskId, date, beforeId, afterId) {
    if (get().busy || planningBusy()) return;
    const { days, start } = get();
    const task =
      tasksStore.getState().tasks.find((t) => t.id === taskId) ??
      days.flatMap((d) => d.tasks).find((t) => t.id === taskId);
    if (!task || task.status !== "todo") return;

    const moved: BoardTask = {
      ...task,
      scheduled_date: date,
      day_order: 0,
      review_left_date: null,
      blocked_minutes: date === task.scheduled_date ? (task.blocked_minutes ?? 0) : 0,
    };
    let copies: BoardTask[] = [moved];
    if (date !== null) {
      const boardDay = days.find((d) => d.date === date);
      const target = boardDay ? boardDay.tasks : tasksStore.getState().tasks.filter((t) => t.scheduled_date === date);
      copies = renumberAround(target, moved, beforeId, afterId, "day_order").map((t) => ({
        ...t,
        blocked_minutes: t.blocked_minutes ?? 0,
      }));
    }

    generation++;
    set({
      busy: true,
      error: null,
      days: days.map((d) =>
        d.date === date
          ? { date: d.date, tasks: [...copies, ...d.tasks.filter((t) => t.status !== "todo" && t.id !== taskId)] }
          : { date: d.date, tasks: d.tasks.filter((t) => t.id !== taskId) },
      ),
    });
    const ok = await tasksStore.getState().savePlanning(replaceById(tasksStore.getState().tasks, copies), async () => {
      const answer = await api.taskSchedule(taskId, date, beforeId, afterId);
      set({ undo: answer.undo.blocks.length > 0 ? answer : null });
    });
    if (!ok) {
      if (get().start === start) set({ days });
      set({ error: tasksStore.getState().error });
    }
    set({ busy: false });
    if (ok) await get().refresh();
  },

  async restore() {
    const undo = get().undo;
    if (!undo || get().busy || planningBusy()) return;
    set({ busy: true });
    try {
      await api.timeBlocksRestore(undo.task.id, undo.undo.previous_date, undo.undo);
      set({ undo: null, error: null });
      await tasksStore.getState().refresh();
      set({ busy: false });
      await get().refresh();
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  },

  dismissUndo() {
    set({ undo: null });
  },
}));
