import { describe, expect, it, vi } from "vitest";
import type { LaunchRecord } from "../bridge/types";
import { boardTask, dayBlock, task } from "../helpers/fixtures";
import { settle } from "./heldTransport";
import { launchesStore } from "./launchesStore";
import { tasksStore } from "./tasksStore";
import { weekBoardStore } from "./weekBoardStore";
import { answerRefresh, ids, t, week } from "./planningSetup";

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
