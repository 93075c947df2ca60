import { describe, expect, it } from "vitest";
import type { DayBlock, Task } from "../bridge/types";
import { task } from "../helpers/fixtures";
import { dropAction, dropNeighbours, settleZone, type DragData } from "./rules";

const open = task("t", { project_id: "A", scheduled_date: "2024-03-05" });
const done = task("d", { status: "done" });
const block = { id: "b", task_id: "t", date: "2024-03-05", start_minute: 540, end_minute: 600 } as DayBlock;

const src = {
  board: { surface: "board", date: "2024-03-05", list: [], task: open },
  panel: { surface: "panel", projectId: "A", list: [], task: open },
  panelDone: { surface: "panel", projectId: "A", list: [], task: done },
  projectA: { surface: "project", projectId: "A", list: [], task: open },
  block: { surface: "calendar", list: [], block, edge: "move" },
  noTask: { surface: "board", list: [] },
} satisfies Record<string, DragData>;

const dst = {
  day: { surface: "board", date: "2024-03-07", list: [] },
  overdue: { surface: "panel", list: [] },
  tasksTab: { surface: "panel", list: [] },
  groupA: { surface: "panel", projectId: "A", list: [] },
  groupNone: { surface: "panel", projectId: null, list: [] },
  projectA: { surface: "project", projectId: "A", list: [] },
  projectB: { surface: "project", projectId: "B", list: [] },
  noProject: { surface: "project", projectId: null, list: [] },
  calendar: { surface: "calendar", date: "2024-03-05", list: [] },
  calendarTab: { surface: "calendar-tab", list: [] },
} satisfies Record<string, DragData>;

describe("dropAction", () => {
  // source, target, action (null: the target refuses)
  it.each([
    ["block", "calendar", "block-update"],
    ["block", "day", null],
    ["block", "calendarTab", null],
    ["noTask", "day", null],
    ["panelDone", "calendar", null], // a completed task's card cannot go anywhere
    ["panelDone", "calendarTab", null],
    ["board", "calendarTab", "reveal-calendar"],
    ["panel", "calendarTab", "reveal-calendar"],
    ["board", "calendar", "block-create"],
    ["projectA", "calendar", "block-create"],
    ["board", "day", "schedule"],
    ["panel", "day", "schedule"],
    ["projectA", "day", "schedule"], // the board takes cards from every list
    ["board", "overdue", "unschedule"],
    ["board", "tasksTab", "unschedule"],
    ["board", "groupA", "unschedule"],
    ["panel", "overdue", null], // the Overdue list takes only board cards
    ["panel", "tasksTab", null],
    ["panel", "groupA", "move"],
    ["panel", "groupNone", "move"], // null is set: the No project group
    ["projectA", "groupA", null],
    ["projectA", "projectA", "reorder"],
    ["projectA", "projectB", null], // a project page takes only its own tasks
    ["projectA", "noProject", null],
    ["panel", "projectA", null],
    ["board", "projectA", null],
  ] as const)("%s onto %s: %s", (s, t, action) => {
    expect(dropAction(src[s], dst[t])).toBe(action);
  });

  it("lets a task without a project reorder only on the No project page", () => {
    const loose = { surface: "project", projectId: null, list: [], task: task("n") } satisfies DragData;
    expect(dropAction(loose, dst.noProject)).toBe("reorder");
    expect(dropAction(loose, dst.projectA)).toBeNull();
  });
});

describe("dropNeighbours", () => {
  const a = task("a");
  const b = task("b");
  const c = task("c");
  const x = task("x", { status: "done" });
  const m = task("m");
  const list = [a, b, c, x];
  // list, moved task, source index, target index, same list → before, after, unchanged
  it.each([
    ["down one within the list", list, a, 0, 1, true, "b", "c", false],
    ["to the top", list, c, 2, 0, true, null, "a", false],
    ["to the last open place", list, a, 0, 2, true, "c", null, false],
    ["onto itself", list, b, 1, 1, true, "a", "c", true],
    ["past a done task", list, a, 0, 3, true, "c", null, false],
    ["from another list onto a card", list, m, 4, 1, false, "a", "b", false],
    ["from another list onto the list", list, m, 2, undefined, false, "c", null, false],
    ["onto an empty list", [], m, undefined, undefined, false, null, null, false],
    ["onto a list that already ends with it", [a, m], m, 0, undefined, false, "a", null, true],
  ] as const)("%s", (_name, l, t, from, to, same, before, after, unchanged) => {
    expect(dropNeighbours(l, t, from, to, same)).toEqual({ beforeId: before, afterId: after, unchanged });
  });
});

describe("settleZone", () => {
  const loose = task("n", { scheduled_date: null });
  it.each([
    ["schedule", open, dst.day, "day:2024-03-07"],
    ["reorder", open, dst.projectA, "project:A"],
    ["reorder", loose, dst.noProject, "project:none"],
    ["unschedule", open, dst.overdue, "panel:A:unscheduled"],
    ["unschedule", loose, dst.tasksTab, "panel:none:unscheduled"],
    ["move", open, dst.groupNone, "panel:none:scheduled"],
    ["move", loose, dst.groupA, "panel:A:unscheduled"],
  ] as const)("%s of %s lands in the list %s", (action, t: Task, target, zone) => {
    expect(settleZone(action, t, target)).toBe(zone);
  });
});
