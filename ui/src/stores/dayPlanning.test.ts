import { describe, expect, it } from "vitest";
import { dayBlock, session, task } from "../helpers/fixtures";
import { dayBlocksStore } from "./dayBlocksStore";
import { settle } from "./heldTransport";
import { reviewStore } from "./reviewStore";
import { sessionStore } from "./sessionStore";
import { weekBoardStore } from "./weekBoardStore";
import { answerRefresh, ids, t, week } from "./planningSetup";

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
