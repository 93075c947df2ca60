import { afterEach, beforeEach, vi } from "vitest";
import { setTransport } from "../bridge/transport";
import type { BoardDay, BoardTask } from "../bridge/types";
import { IDLE } from "../helpers/fixtures";
import { dayBlocksStore } from "./dayBlocksStore";
import { HeldTransport, settle } from "./heldTransport";
import { launchesStore } from "./launchesStore";
import { layoutStore } from "./layoutStore";
import { projectsStore } from "./projectsStore";
import { reviewStore } from "./reviewStore";
import { sessionStore } from "./sessionStore";
import { tasksStore } from "./tasksStore";
import { weekBoardStore } from "./weekBoardStore";

// Shared by the planning store tests: a held transport and every store reset before each test.

export let t: HeldTransport;

// Answers one full task refresh: the open list, the completed list and one empty workspace per task.
export async function answerRefresh(tasks: BoardTask[]) {
  await settle();
  t.take("tasks_list").resolve(tasks);
  t.take("tasks_list_completed").resolve([]);
  await settle();
  for (let i = 0; i < tasks.length; i++) t.take("workspace_get").resolve([]);
  await settle();
}

export const week = (start: string, byDay: Record<string, BoardTask[]> = {}): BoardDay[] =>
  [0, 1, 2, 3, 4, 5, 6].map((i) => {
    const date = `${start.slice(0, 8)}${String(Number(start.slice(8)) + i).padStart(2, "0")}`;
    return { date, tasks: byDay[date] ?? [] };
  });

export const ids = (list: { id: string }[]) => list.map((x) => x.id);

beforeEach(() => {
  t = new HeldTransport();
  setTransport(t);
  tasksStore.getState().empty();
  tasksStore.setState({ planningBusy: false, loadingOlder: false, completedBefore: null });
  weekBoardStore.setState({ start: "2024-03-04", selected: "2024-03-06", days: [], error: null, busy: false, undo: null });
  dayBlocksStore.setState({ date: "", blocks: [], error: null, busy: false });
  projectsStore.setState({ projects: [], busy: false, error: null });
  launchesStore.getState().clear();
  reviewStore.setState({ tasks: [], checking: false, applying: false, error: null });
  sessionStore.setState({ snapshot: IDLE, pending: false, error: null });
  layoutStore.setState({
    values: { "ui.sidebar_collapsed": false, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "calendar" },
    loaded: false,
    busy: false,
    error: null,
  });
});

afterEach(() => {
  vi.useRealTimers();
});

