import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../bridge/transport";
import type { BoardDay, BoardTask, LaunchRecord } from "../bridge/types";
import { boardTask, dayBlock, IDLE, project, session, task } from "../helpers/fixtures";
import { dayBlocksStore } from "./dayBlocksStore";
import { HeldTransport, settle } from "./heldTransport";
import { launchesStore } from "./launchesStore";
import { layoutStore } from "./layoutStore";
import { projectsStore } from "./projectsStore";
import { reviewStore } from "./reviewStore";
import { sessionStore } from "./sessionStore";
import { tasksStore } from "./tasksStore";
import { weekBoardStore } from "./weekBoardStore";

let t: HeldTransport;

// Answers one full task refresh: the open list, the completed list and one empty workspace per task.
async function answerRefresh(tasks: BoardTask[]) {
  await settle();
  t.take("tasks_list").resolve(tasks);
  t.take("tasks_list_completed").resolve([]);
  await settle();
  for (let i = 0; i < tasks.length; i++) t.take("workspace_get").resolve([]);
  await settle();
}

const week = (start: string, byDay: Record<string, BoardTask[]> = {}): BoardDay[] =>
  [0, 1, 2, 3, 4, 5, 6].map((i) => {
    const date = `${start.slice(0, 8)}${String(Number(start.slice(8)) + i).padStart(2, "0")}`;
    return { date, tasks: byDay[date] ?? [] };
  });

const ids = (list: { id: string }[]) => list.map((x) => x.id);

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

describe("tasksStore planning", () => {
  const a = boardTask("a", { project_id: "P", sort_order: 1024 });
  const b = boardTask("b", { project_id: "P", sort_order: 2048 });
  const c = boardTask("c", { project_id: "P", sort_order: 3072 });
  const other = boardTask("o", { project_id: "Q", sort_order: 1024 });

  it("shows a reorder at once, drops a list answer that arrives meanwhile, and keeps the new order on success", async () => {
    tasksStore.setState({ tasks: [a, b, c, other] });
    const stale = tasksStore.getState().refresh();
    const run = tasksStore.getState().reorder("c", null, "a");
    expect(tasksStore.getState().planningBusy).toBe(true);
    const shown = () => tasksStore.getState().tasks.filter((x) => x.project_id === "P").sort((x, y) => x.sort_order - y.sort_order);
    expect(ids(shown())).toEqual(["c", "a", "b"]);

    // The list asked for before the drop answers with the old order: dropped.
    t.take("tasks_list").resolve([a, b, c, other]);
    t.take("tasks_list_completed").resolve([]);
    await stale;
    await settle();
    expect(ids(shown())).toEqual(["c", "a", "b"]);
    // ... and a refresh asked for while the change is shown asks nothing.
    await tasksStore.getState().refresh();
    expect(t.commands()).toEqual(["task_reorder"]);

    const sent = t.take("task_reorder");
    expect(sent.args).toEqual({ id: "c", beforeId: null, afterId: "a" });
    sent.resolve(a);
    await answerRefresh([{ ...c, sort_order: 0 }, a, b, other]);
    expect(await run).toBe(true);
    expect(tasksStore.getState().planningBusy).toBe(false);
    expect(ids(tasksStore.getState().tasks)).toEqual(["c", "a", "b", "o"]);
  });

  it("puts the list back and shows the back end's message when a reorder is refused", async () => {
    tasksStore.setState({ tasks: [a, b, c], error: "old" });
    const before = tasksStore.getState().tasks;
    const run = tasksStore.getState().reorder("a", "c", null);
    expect(tasksStore.getState().error).toBeNull();
    t.take("task_reorder").reject({ code: "invalid", message: "neighbours must be tasks in the list" });
    expect(await run).toBe(false);
    expect(tasksStore.getState()).toMatchObject({ tasks: before, planningBusy: false, error: "neighbours must be tasks in the list" });
    expect(t.pending).toEqual([]); // no reload after a refusal
  });

  it("moves between projects with the target project, null for No project", async () => {
    tasksStore.setState({ tasks: [a, b, other] });
    const run = tasksStore.getState().reorder("a", "o", null, "Q");
    const shownQ = tasksStore.getState().tasks.filter((x) => x.project_id === "Q");
    expect(shownQ.map((x) => [x.id, x.sort_order])).toEqual([
      ["a", 2048],
      ["o", 1024],
    ]);
    const sent = t.take("task_move_project");
    expect(sent.args).toEqual({ id: "a", projectId: "Q", beforeId: "o", afterId: null });
    sent.reject({ code: "not_found", message: "project not found" });
    expect(await run).toBe(false);
    expect(tasksStore.getState().tasks).toEqual([a, b, other]);

    const toNone = tasksStore.getState().reorder("b", null, null, null);
    expect(tasksStore.getState().tasks.find((x) => x.id === "b")!.project_id).toBeNull();
    const none = t.take("task_move_project");
    expect(none.args).toEqual({ id: "b", projectId: null, beforeId: null, afterId: null });
    none.reject({ code: "invalid", message: "only tasks in the list can be moved" });
    expect(await toNone).toBe(false);
  });

  it.each([
    ["while a change is shown", { planningBusy: true }, "a"],
    ["for a task it does not hold", {}, "zz"],
    ["for a task that is not open", {}, "d"],
  ])("refuses a reorder %s", async (_what, state, id) => {
    tasksStore.setState({ tasks: [a, boardTask("d", { status: "done" })], ...state });
    expect(await tasksStore.getState().reorder(id, null, null)).toBe(false);
    expect(t.pending).toEqual([]);
  });

  it("reports a failed mutation as false with the message, and reloads either way", async () => {
    const run = tasksStore.getState().add({ title: " " });
    t.take("task_create").reject({ code: "invalid", message: "title must not be empty" });
    await answerRefresh([a]);
    expect(await run).toBe(false);
    expect(tasksStore.getState().error).toBe("title must not be empty");

    const ok = tasksStore.getState().complete("a");
    t.take("task_complete").resolve(task("a", { status: "done" }));
    await answerRefresh([]);
    expect(await ok).toBe(true);
    expect(tasksStore.getState().error).toBeNull();
  });

  it("pages older completed tasks back 30 days at a time", async () => {
    tasksStore.setState({ completed: [task("new", { status: "done" })], completedBefore: 10_000_000_000 });
    const run = tasksStore.getState().showOlder();
    void tasksStore.getState().showOlder(); // a second call while loading asks nothing
    expect(t.commands()).toEqual(["tasks_list_completed"]);
    const sent = t.take("tasks_list_completed");
    expect(sent.args).toEqual({ before: 10_000_000_000 });
    sent.resolve([task("older", { status: "done" })]);
    await run;
    expect(ids(tasksStore.getState().completed)).toEqual(["new", "older"]);
    expect(tasksStore.getState()).toMatchObject({ completedBefore: 10_000_000_000 - 2_592_000_000, loadingOlder: false });
  });

  it("keeps a second launch's results its own 15 seconds", async () => {
    vi.useFakeTimers();
    const rec = (n: number): LaunchRecord => ({
      launch_id: `l${n}`,
      task_id: "a",
      project_id: null,
      session_id: null,
      results: [{ item_id: "i", label: `run ${n}`, result: "launched", message: null }],
      pending: [],
    });
    tasksStore.getState().recordLaunch(rec(1));
    vi.advanceTimersByTime(10_000);
    tasksStore.getState().recordLaunch(rec(2));
    vi.advanceTimersByTime(5_000); // the first launch's 15 s are over
    expect(tasksStore.getState().results.a[0].label).toBe("run 2");
    vi.advanceTimersByTime(10_000);
    expect(tasksStore.getState().results.a).toBeUndefined();
  });

  it("marks a workspace as opening, keeps its held items for a choice, and records the results", async () => {
    const run = tasksStore.getState().openWorkspace("a");
    expect(tasksStore.getState().opening).toEqual({ a: true });
    const record: LaunchRecord = {
      launch_id: "l1",
      task_id: "a",
      project_id: null,
      session_id: null,
      results: [{ item_id: "i1", label: "Docs", result: "launched", message: null }],
      pending: [{ item_id: "i2", label: "Editor" }],
    };
    t.take("workspace_open").resolve(record);
    await run;
    expect(tasksStore.getState().opening).toEqual({});
    expect(tasksStore.getState().results.a).toEqual(record.results);
    expect(launchesStore.getState().launches).toEqual([record]);

    const failed = tasksStore.getState().openWorkspace("a");
    t.take("workspace_open").reject({ code: "not_found", message: "task not found" });
    await failed;
    expect(tasksStore.getState()).toMatchObject({ opening: {}, error: "task not found" });
  });
});

describe("weekBoardStore", () => {
  const a = boardTask("a", { scheduled_date: "2024-03-05", day_order: 1024 });
  const b = boardTask("b", { scheduled_date: "2024-03-05", day_order: 2048, blocked_minutes: 30 });
  const c = boardTask("c", { scheduled_date: "2024-03-07", day_order: 1024, blocked_minutes: 60 });
  const done = boardTask("d", { scheduled_date: "2024-03-07", status: "done" });
  const board = () => week("2024-03-04", { "2024-03-05": [a, b], "2024-03-07": [c, done] });
  const dayIds = (date: string) => ids(weekBoardStore.getState().days.find((d) => d.date === date)!.tasks);

  it("shows a move at once and puts board and tasks back with the back end's message when refused", async () => {
    tasksStore.setState({ tasks: [a, b, c] });
    weekBoardStore.setState({ days: board() });
    const oldDays = weekBoardStore.getState().days;
    const oldTasks = tasksStore.getState().tasks;
    const run = weekBoardStore.getState().schedule("b", "2024-03-07", null, "c");

    expect(weekBoardStore.getState().busy).toBe(true);
    expect(dayIds("2024-03-05")).toEqual(["a"]);
    expect(dayIds("2024-03-07")).toEqual(["b", "c", "d"]); // open tasks first, the done one after
    const movedB = weekBoardStore.getState().days[3].tasks[0];
    expect(movedB).toMatchObject({ scheduled_date: "2024-03-07", day_order: 1024, blocked_minutes: 0, review_left_date: null });
    expect(tasksStore.getState().tasks.find((x) => x.id === "b")!.scheduled_date).toBe("2024-03-07");
    // Board refreshes are refused while the move is shown.
    await weekBoardStore.getState().refresh();

    const sent = t.take("task_schedule");
    expect(sent.args).toEqual({ id: "b", date: "2024-03-07", beforeId: null, afterId: "c" });
    sent.reject({ code: "invalid", message: "neighbour must be an open task on the target day" });
    await run;
    expect(weekBoardStore.getState()).toMatchObject({
      days: oldDays,
      busy: false,
      error: "neighbour must be an open task on the target day",
    });
    expect(tasksStore.getState().tasks).toEqual(oldTasks);
    expect(t.pending).toEqual([]);
  });

  it("keeps the answer for Undo only when blocks were removed, then reloads tasks and board", async () => {
    tasksStore.setState({ tasks: [a, b, c] });
    weekBoardStore.setState({ days: board() });
    const undo = {
      previous_date: "2024-03-05",
      previous_order: 2048,
      previous_review_date: null,
      expected_date: "2024-03-06",
      expected_order: 1024,
      expected_blocks: [],
      blocks: [dayBlock("x")],
    };
    const run = weekBoardStore.getState().schedule("b", "2024-03-06", null, null);
    t.take("task_schedule").resolve({ task: b, undo });
    const moved = { ...b, scheduled_date: "2024-03-06" };
    await answerRefresh([a, moved, c]);
    await settle();
    const sent = t.take("board_week");
    expect(sent.args).toEqual({ startDate: "2024-03-04" });
    sent.resolve(week("2024-03-04", { "2024-03-05": [a], "2024-03-06": [moved], "2024-03-07": [c, done] }));
    await run;
    expect(weekBoardStore.getState().undo).toEqual({ task: b, undo });
    expect(dayIds("2024-03-06")).toEqual(["b"]);

    const again = weekBoardStore.getState().schedule("a", null, null, null);
    expect(dayIds("2024-03-05")).toEqual([]); // off the board at once
    t.take("task_schedule").resolve({ task: a, undo: { ...undo, blocks: [] } });
    await answerRefresh([moved, c]);
    t.take("board_week").resolve(board());
    await again;
    expect(weekBoardStore.getState().undo).toBeNull();
  });

  it("asks again instead of showing a board older than the task list", async () => {
    const run = weekBoardStore.getState().refresh();
    tasksStore.setState({ tasks: [a] }); // the list changed under the request
    t.take("board_week").resolve(board());
    await settle();
    expect(weekBoardStore.getState().days).toEqual([]);
    t.take("board_week").resolve(board());
    await run;
    expect(weekBoardStore.getState().days).toEqual(board());
  });

  it("shows only the newest week asked for, and a load failure as its error", async () => {
    const first = weekBoardStore.getState().refresh();
    const second = weekBoardStore.getState().changeWeek("2024-03-11");
    expect(weekBoardStore.getState().days).toEqual([]);
    const [old, current] = [t.take("board_week"), t.take("board_week")];
    expect(current.args).toEqual({ startDate: "2024-03-11" });
    current.reject({ code: "invalid", message: "week is out of range" });
    await second;
    old.resolve(board());
    await first;
    expect(weekBoardStore.getState()).toMatchObject({ days: [], error: "week is out of range" });
  });

  it.each([
    // selected, new week, today, selected after
    ["2024-03-06", "2024-02-26", "2024-03-08", "2024-02-28"], // a Wednesday stays a Wednesday
    ["2024-03-06", "2024-03-04", "2024-03-08", "2024-03-08"], // this week selects today
  ])("changing the week from %s to %s (today %s) selects %s", async (selected, start, today, after) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(`${today}T12:00:00`));
    weekBoardStore.setState({ selected });
    const run = weekBoardStore.getState().changeWeek(start);
    expect(weekBoardStore.getState().selected).toBe(after);
    t.take("board_week").resolve(week(start));
    await run;
  });

  it("restores the previous day and blocks with Undo, then reloads", async () => {
    const undo = {
      previous_date: "2024-03-05",
      previous_order: 2048,
      previous_review_date: null,
      expected_date: "2024-03-06",
      expected_order: 1024,
      expected_blocks: [],
      blocks: [dayBlock("x")],
    };
    weekBoardStore.setState({ undo: { task: b, undo }, error: "x" });
    const run = weekBoardStore.getState().restore();
    expect(weekBoardStore.getState().busy).toBe(true);
    const sent = t.take("time_blocks_restore");
    expect(sent.args).toEqual({ taskId: "b", date: "2024-03-05", blocks: undo });
    sent.resolve(b);
    await answerRefresh([a, b]);
    t.take("board_week").resolve(board());
    await run;
    expect(weekBoardStore.getState()).toMatchObject({ undo: null, error: null, busy: false });

    weekBoardStore.setState({ undo: { task: b, undo } });
    const refused = weekBoardStore.getState().restore();
    t.take("time_blocks_restore").reject({ code: "invalid", message: "task or time blocks changed; Undo is no longer available" });
    await refused;
    expect(weekBoardStore.getState()).toMatchObject({
      busy: false,
      error: "task or time blocks changed; Undo is no longer available",
    });
  });
});

describe("dayBlocksStore", () => {
  it("empties the list when another day is asked for and applies only the newest answer", async () => {
    dayBlocksStore.setState({ date: "2024-03-05", blocks: [dayBlock("old")] });
    const same = dayBlocksStore.getState().refresh("2024-03-05");
    expect(ids(dayBlocksStore.getState().blocks)).toEqual(["old"]);
    const other = dayBlocksStore.getState().refresh("2024-03-06");
    expect(dayBlocksStore.getState()).toMatchObject({ date: "2024-03-06", blocks: [] });
    const [first, second] = [t.take("time_blocks_day"), t.take("time_blocks_day")];
    second.resolve([dayBlock("new", { date: "2024-03-06" })]);
    await other;
    first.resolve([dayBlock("stale")]);
    await same;
    expect(ids(dayBlocksStore.getState().blocks)).toEqual(["new"]);
  });

  it("creates a block, takes its Undo onto the board, and reloads tasks, board and day in order", async () => {
    weekBoardStore.setState({ error: "old" });
    const run = dayBlocksStore.getState().create("t", "2024-03-06", 540, 600);
    expect(dayBlocksStore.getState().busy).toBe(true);
    // Nothing else runs while it is busy.
    await dayBlocksStore.getState().remove("b");
    const undo = {
      previous_date: "2024-03-05",
      previous_order: 1024,
      previous_review_date: null,
      expected_date: "2024-03-06",
      expected_order: 1024,
      expected_blocks: [],
      blocks: [dayBlock("b0")],
    };
    const sent = t.take("time_block_create");
    expect(sent.args).toEqual({ taskId: "t", date: "2024-03-06", startMinute: 540, endMinute: 600 });
    sent.resolve({ block: dayBlock("b1"), task: task("t"), undo });
    await settle();
    expect(weekBoardStore.getState()).toMatchObject({ undo: { task: task("t"), undo }, error: null });
    expect(t.commands()).toEqual(["tasks_list", "tasks_list_completed"]);
    await answerRefresh([]);
    t.take("board_week").resolve(week("2024-03-04"));
    await settle();
    const day = t.take("time_blocks_day");
    expect(day.args).toEqual({ date: "2024-03-06" });
    day.resolve([dayBlock("b1", { date: "2024-03-06" })]);
    await run;
    expect(dayBlocksStore.getState()).toMatchObject({ busy: false, date: "2024-03-06" });
  });

  it("shows a refused change as its error and clears the board's Undo after a move", async () => {
    const run = dayBlocksStore.getState().update("b", 0, 10);
    t.take("time_block_update").reject({ code: "invalid", message: "blocks must be on the 15-minute grid, at least 15 minutes, within the day" });
    await run;
    expect(dayBlocksStore.getState()).toMatchObject({
      busy: false,
      error: "blocks must be on the 15-minute grid, at least 15 minutes, within the day",
    });
    weekBoardStore.setState({ undo: { task: task("t"), undo: {} as never } });
    const moved = dayBlocksStore.getState().update("b", 540, 555);
    t.take("time_block_update").resolve(dayBlock("b"));
    await settle();
    expect(weekBoardStore.getState().undo).toBeNull();
    await answerRefresh([]);
    t.take("board_week").resolve(week("2024-03-04"));
    await settle();
    t.take("time_blocks_day").resolve([]);
    await moved;
    expect(dayBlocksStore.getState().error).toBeNull();
  });

  it("does nothing while the board is busy", async () => {
    weekBoardStore.setState({ busy: true });
    await dayBlocksStore.getState().create("t", "2024-03-06", 540, 600);
    expect(t.pending).toEqual([]);
  });
});

describe("reviewStore", () => {
  it.each([
    ["before the session is known", { snapshot: null }],
    ["while a session is open", { snapshot: session() }],
    ["while a session command runs", { pending: true }],
  ])("does not ask %s", async (_what, state) => {
    sessionStore.setState(state);
    await reviewStore.getState().check();
    expect(t.pending).toEqual([]);
  });

  it("runs one check at a time with one more queued, and not while a review is shown", async () => {
    const first = reviewStore.getState().check();
    void reviewStore.getState().check();
    void reviewStore.getState().check();
    expect(t.commands()).toEqual(["review_pending"]);
    t.take("review_pending").resolve([]);
    await first;
    await settle();
    t.take("review_pending").resolve([task("late", { scheduled_date: "2024-03-03" })]);
    await settle();
    expect(t.pending).toEqual([]);
    expect(ids(reviewStore.getState().tasks)).toEqual(["late"]);
    await reviewStore.getState().check();
    expect(t.pending).toEqual([]);

    reviewStore.getState().later();
    expect(reviewStore.getState().tasks).toEqual([]);
  });

  it("applies the choices, then reloads tasks, board and the selected day; a refusal shows its message", async () => {
    reviewStore.setState({ tasks: [task("late")] });
    weekBoardStore.setState({ undo: { task: task("t"), undo: {} as never } });
    const choices = [{ task_id: "late", action: "today" as const }];
    const run = reviewStore.getState().apply(choices);
    void reviewStore.getState().apply(choices); // one at a time
    const sent = t.take("review_apply");
    expect(sent.args).toEqual({ choices });
    expect(t.pending).toEqual([]);
    sent.resolve(null);
    await settle();
    expect(reviewStore.getState().tasks).toEqual([]);
    expect(weekBoardStore.getState().undo).toBeNull();
    await answerRefresh([]);
    t.take("board_week").resolve(week("2024-03-04"));
    await settle();
    t.take("time_blocks_day").resolve([]);
    await run;

    reviewStore.setState({ tasks: [task("late")] });
    const refused = reviewStore.getState().apply(choices);
    t.take("review_apply").reject({ code: "invalid", message: "a reviewed task has changed; reopen the review later" });
    await refused;
    expect(reviewStore.getState()).toMatchObject({
      applying: false,
      error: "a reviewed task has changed; reopen the review later",
    });
  });
});

describe("projectsStore", () => {
  it("renumbers the whole list first when the neighbours' gap is under 0.000001", async () => {
    projectsStore.setState({
      projects: [
        project("a", { sort_order: 1 }),
        project("b", { sort_order: 1.0000001 }),
        project("c", { sort_order: 1.0000002 }),
        project("z", { sort_order: 5 }),
      ],
    });
    const run = projectsStore.getState().reorder("z", "a", "b");
    expect(projectsStore.getState().projects.map((p) => [p.id, p.sort_order])).toEqual([
      ["a", 1024],
      ["z", 1536],
      ["b", 2048],
      ["c", 3072],
    ]);
    // A refresh waits for the reorder.
    await projectsStore.getState().refresh();
    expect(t.commands()).toEqual(["project_reorder"]);
    t.take("project_reorder").resolve(project("z"));
    await settle();
    t.take("projects_list").resolve([project("a"), project("z")]);
    expect(await run).toBe(true);
    expect(projectsStore.getState().busy).toBe(false);
  });

  it.each([
    ["only the after neighbour", null, "a", ["x", "a", "b"], 0],
    ["only the before neighbour", "b", null, ["a", "b", "x"], 2048 + 1024],
    ["no neighbours", null, null, ["a", "b", "x"], 4096],
  ])("places by %s", async (_what, before, after, order, value) => {
    projectsStore.setState({
      projects: [project("a", { sort_order: 1024 }), project("b", { sort_order: 2048 }), project("x", { sort_order: 4096 })],
    });
    const run = projectsStore.getState().reorder("x", before, after);
    expect(ids(projectsStore.getState().projects)).toEqual(order);
    expect(projectsStore.getState().projects.find((p) => p.id === "x")!.sort_order).toBe(value);
    t.take("project_reorder").reject({ code: "invalid", message: "neighbours must be active projects" });
    expect(await run).toBe(false);
    expect(projectsStore.getState()).toMatchObject({ busy: false, error: "neighbours must be active projects" });
    expect(projectsStore.getState().projects.map((p) => p.sort_order)).toEqual([1024, 2048, 4096]);
  });

  it.each([
    ["an archived project", "arch", null, null],
    ["an archived neighbour", "a", "arch", null],
    ["itself as neighbour", "a", "a", null],
    ["a missing neighbour", "a", null, "gone"],
    ["reversed neighbours", "x", "b", "a"],
  ])("refuses moving %s without asking", async (_what, id, before, after) => {
    projectsStore.setState({
      projects: [project("a", { sort_order: 1024 }), project("b", { sort_order: 2048 }), project("x"), project("arch", { status: "archived" })],
    });
    expect(await projectsStore.getState().reorder(id, before, after)).toBe(false);
    expect(t.pending).toEqual([]);
  });

  it("creates a project and reloads projects and tasks together; a refusal answers null with the message", async () => {
    const run = projectsStore.getState().create("Garden");
    expect(await projectsStore.getState().create("Again")).toBeNull(); // busy
    t.take("project_create").resolve(project("g"));
    await settle();
    expect(t.commands()).toEqual(["projects_list", "tasks_list", "tasks_list_completed"]);
    t.take("projects_list").resolve([project("g")]);
    await answerRefresh([]);
    expect((await run)?.id).toBe("g");

    const refused = projectsStore.getState().create(" ");
    t.take("project_create").reject({ code: "invalid", message: "project name must not be empty" });
    expect(await refused).toBeNull();
    expect(projectsStore.getState()).toMatchObject({ busy: false, error: "project name must not be empty" });
  });
});

describe("launchesStore", () => {
  const rec = (id: string, session: string | null, pending = 1): LaunchRecord => ({
    launch_id: id,
    task_id: "t",
    project_id: null,
    session_id: session,
    results: [],
    pending: Array.from({ length: pending }, (_, i) => ({ item_id: `i${i}`, label: `I${i}` })),
  });

  it("holds records with pending items, replaces by id and drops records of other sessions", () => {
    const s = launchesStore.getState();
    s.accept(rec("l1", null));
    s.accept(rec("l2", "s1"));
    s.accept(rec("l3", "s2"));
    s.accept(rec("l1", null, 0)); // settled: goes
    expect(launchesStore.getState().launches.map((l) => l.launch_id)).toEqual(["l2", "l3"]);
    s.retainSession("s2");
    expect(launchesStore.getState().launches.map((l) => l.launch_id)).toEqual(["l3"]);
    s.accept(rec("l4", null));
    s.retainSession(null);
    expect(launchesStore.getState().launches.map((l) => l.launch_id)).toEqual(["l4"]);
  });

  it("resolves one launch at a time and keeps the record when the choice fails", async () => {
    launchesStore.getState().accept(rec("l1", null));
    const run = launchesStore.getState().resolve("l1", ["i0"]);
    expect(await launchesStore.getState().resolve("l1", [])).toBeNull();
    expect(launchesStore.getState().resolving).toEqual({ l1: true });
    t.take("launch_resolve").reject({ code: "not_found", message: "pending launch not found" });
    expect(await run).toBeNull();
    expect(launchesStore.getState()).toMatchObject({ resolving: {}, error: "pending launch not found" });
    expect(launchesStore.getState().launches).toHaveLength(1);

    const ok = launchesStore.getState().resolve("l1", ["i0"]);
    t.take("launch_resolve").resolve(rec("l1", null, 0));
    expect((await ok)?.launch_id).toBe("l1");
    expect(launchesStore.getState()).toMatchObject({ launches: [], resolving: {}, error: null });
  });
});

describe("layoutStore", () => {
  it("saves nothing before it has loaded, and keeps the shown value when a save fails", async () => {
    expect(await layoutStore.getState().save("ui.sidebar_collapsed", true)).toBe(false);
    expect(t.pending).toEqual([]);
    const load = layoutStore.getState().load();
    t.take("settings_get").resolve({ "ui.sidebar_collapsed": false, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "calendar" });
    await load;

    const refused = layoutStore.getState().save("ui.right_panel_tab", "tasks");
    expect(layoutStore.getState().values["ui.right_panel_tab"]).toBe("calendar"); // not before the back end stored it
    expect(await layoutStore.getState().save("ui.sidebar_collapsed", true)).toBe(false); // busy
    t.take("settings_set").reject({ code: "internal", message: "database error: disk I/O error" });
    expect(await refused).toBe(false);
    expect(layoutStore.getState()).toMatchObject({ busy: false, error: "database error: disk I/O error" });
    expect(layoutStore.getState().values["ui.right_panel_tab"]).toBe("calendar");

    const saved = layoutStore.getState().save("ui.right_panel_tab", "tasks");
    const sent = t.take("settings_set");
    expect(sent.args).toEqual({ key: "ui.right_panel_tab", value: "tasks" });
    sent.resolve(null);
    expect(await saved).toBe(true);
    expect(layoutStore.getState()).toMatchObject({ error: null, values: { "ui.right_panel_tab": "tasks" } });
  });

  it("keeps the defaults and stays unloaded when the settings cannot be read", async () => {
    const load = layoutStore.getState().load();
    t.take("settings_get").reject({ code: "internal", message: "bad setting 'ui.theme': syntax error" });
    await load;
    expect(layoutStore.getState()).toMatchObject({ loaded: false, busy: false, error: "bad setting 'ui.theme': syntax error" });
  });
});
