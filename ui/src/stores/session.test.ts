import { beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../bridge/transport";
import type { LaunchRecord } from "../bridge/types";
import { IDLE, session } from "../helpers/fixtures";
import { HeldTransport, settle } from "./heldTransport";
import { launchesStore } from "./launchesStore";
import { sessionStore } from "./sessionStore";
import { tasksStore } from "./tasksStore";

let t: HeldTransport;

beforeEach(() => {
  t = new HeldTransport();
  setTransport(t);
  sessionStore.setState(sessionStore.getInitialState());
  launchesStore.getState().clear();
  tasksStore.getState().empty();
  tasksStore.setState({ planningBusy: false });
});

const launch = (sessionId: string | null, pending = 0): LaunchRecord => ({
  launch_id: `l-${sessionId}`,
  task_id: "t",
  project_id: null,
  session_id: sessionId,
  results: [{ item_id: "i", label: "Docs", result: "launched", message: null }],
  pending: Array.from({ length: pending }, () => ({ item_id: "i2", label: "Editor" })),
});

// Connects and answers the four start-up questions.
async function connected(current = IDLE, quit: string | null = null, handoff: string | null = null) {
  const disconnect = sessionStore.getState().connect();
  await settle();
  t.take("session_current").resolve(current);
  await settle();
  t.take("launch_pending").resolve([]);
  await settle();
  t.take("app_quit_pending").resolve(quit);
  await settle();
  t.take("session_handoff_pending").resolve(handoff);
  await settle();
  return disconnect;
}

describe("snapshot merge", () => {
  it.each([
    // shown, incoming, elapsed shown after, target_reached after
    ["a late running snapshot keeps the larger time", session({ state: "paused", elapsed_ms: 60_000 }), session({ elapsed_ms: 59_000 }), 60_000, false],
    ["a paused snapshot takes its own time", session({ elapsed_ms: 61_000 }), session({ state: "paused", elapsed_ms: 60_000 }), 60_000, false],
    [
      "a running pomodoro keeps target reached",
      session({ mode: "pomodoro", target_reached: true, elapsed_ms: 1_500_000 }),
      session({ mode: "pomodoro", target_reached: false, elapsed_ms: 1_499_000 }),
      1_500_000,
      true,
    ],
    [
      "after pausing the flag follows the back end",
      session({ mode: "pomodoro", target_reached: true }),
      session({ mode: "pomodoro", state: "paused", target_reached: false }),
      0,
      false,
    ],
    ["an open session never shows target reached", session({ target_reached: true }), session({ target_reached: true }), 0, false],
    ["another session is taken as it is", session({ elapsed_ms: 90_000 }), session({ session_id: "s2", elapsed_ms: 5_000 }), 5_000, false],
  ])("%s", (_what, shown, incoming, elapsed, reached) => {
    sessionStore.setState({ snapshot: shown });
    sessionStore.getState().merge(incoming);
    expect(sessionStore.getState().snapshot).toMatchObject({ elapsed_ms: elapsed, target_reached: reached });
  });

  it("empties the launch results and the hand-off of another session, and drops other sessions' held launches", () => {
    launchesStore.getState().accept(launch("s1", 1));
    launchesStore.getState().accept(launch(null, 1));
    sessionStore.setState({ snapshot: session(), launchResults: launch("s1").results, handoffSessionId: "s1" });
    sessionStore.getState().merge(session({ elapsed_ms: 5 }));
    expect(sessionStore.getState()).toMatchObject({ handoffSessionId: "s1" });
    expect(sessionStore.getState().launchResults).toHaveLength(1);
    sessionStore.getState().merge(session({ session_id: "s2" }));
    expect(sessionStore.getState()).toMatchObject({ handoffSessionId: null, launchResults: [] });
    expect(launchesStore.getState().launches.map((l) => l.session_id)).toEqual([null]);
  });

  it("reloads the tasks when a session ends", async () => {
    sessionStore.setState({ snapshot: session() });
    sessionStore.getState().merge(IDLE);
    expect(t.commands()).toEqual(["tasks_list", "tasks_list_completed"]);
    t.take("tasks_list").resolve([]);
    t.take("tasks_list_completed").resolve([]);
    await settle();
    sessionStore.getState().merge(IDLE); // idle after idle: nothing ended
    expect(t.pending).toEqual([]);
  });
});

describe("session commands", () => {
  it("runs one command at a time and lets a newer state event win over its answer", async () => {
    const disconnect = await connected();
    const start = sessionStore.getState().start("t", "open");
    expect(await sessionStore.getState().pause()).toBe(false); // pending
    const sent = t.take("session_start");
    expect(sent.args).toEqual({ taskId: "t", mode: "open", targetMinutes: null });
    t.emit("session://state", session({ state: "running", elapsed_ms: 2_000 }));
    sent.resolve(session({ state: "launching", elapsed_ms: 0 }));
    expect(await start).toBe(true);
    expect(sessionStore.getState().snapshot).toMatchObject({ state: "running", elapsed_ms: 2_000 });
    expect(sessionStore.getState().pending).toBe(false);
    disconnect();
  });

  it("shows a refusal, also of a command the back end does not have", async () => {
    sessionStore.setState({ snapshot: IDLE });
    const start = sessionStore.getState().start("t", "pomodoro", 25);
    t.take("session_start").reject("Command session_start not found");
    expect(await start).toBe(false);
    expect(sessionStore.getState()).toMatchObject({ pending: false, error: "Command session_start not found" });
    const again = sessionStore.getState().start("t", "pomodoro", 500);
    expect(sessionStore.getState().error).toBeNull();
    t.take("session_start").reject({ code: "invalid", message: "pomodoro length must be 1–180 minutes" });
    await again;
    expect(sessionStore.getState().error).toBe("pomodoro length must be 1–180 minutes");
  });

  it("answers an idle prompt only for the running session's current prompt", async () => {
    sessionStore.setState({ snapshot: session({ idle_started_at: null }) });
    expect(await sessionStore.getState().idleResponse("keep")).toBe(false);
    sessionStore.setState({ snapshot: session({ idle_started_at: 1234 }) });
    const run = sessionStore.getState().idleResponse("pause_from_idle");
    const sent = t.take("session_idle_response");
    expect(sent.args).toEqual({ sessionId: "s1", idleStartedAt: 1234, action: "pause_from_idle" });
    sent.resolve(session({ state: "paused" }));
    expect(await run).toBe(true);
  });
});

describe("connect", () => {
  it("asks for the state only after every subscription is in place, then the launches, quit and hand-off", async () => {
    const disconnect = sessionStore.getState().connect();
    expect(t.pending).toEqual([]);
    await settle();
    expect(t.commands()).toEqual(["session_current"]);
    t.take("session_current").resolve(session());
    await settle();
    t.take("launch_pending").resolve([launch("s1", 1)]);
    await settle();
    t.take("app_quit_pending").resolve("s1");
    await settle();
    t.take("session_handoff_pending").resolve("s0"); // not the shown session: ignored
    await settle();
    expect(sessionStore.getState()).toMatchObject({ quitSessionId: "s1", handoffSessionId: null, error: null });
    expect(launchesStore.getState().launches).toHaveLength(1);
    disconnect();
  });

  it("lets an event that came first win over the start-up answers", async () => {
    const disconnect = sessionStore.getState().connect();
    await settle();
    t.emit("session://state", session({ elapsed_ms: 9_000 }));
    t.take("session_current").resolve(IDLE);
    await settle();
    expect(sessionStore.getState().snapshot).toMatchObject({ state: "running" });
    t.take("launch_pending").resolve([]);
    await settle();
    t.emit("app://quit", { session_id: "s1" });
    t.emit("session://handoff", { session_id: "s1" });
    t.take("app_quit_pending").resolve(null);
    await settle();
    t.take("session_handoff_pending").resolve(null);
    await settle();
    expect(sessionStore.getState()).toMatchObject({ quitSessionId: "s1", handoffSessionId: "s1" });
    disconnect();
  });

  it("subscribes all or nothing", async () => {
    t.failListen.add("session://tick");
    sessionStore.getState().connect();
    await settle();
    expect(t.pending).toEqual([]);
    expect(sessionStore.getState().error).toBe("cannot listen to session://tick");
    t.emit("session://state", session());
    expect(sessionStore.getState().snapshot).toBeNull();
  });

  it("shows a back end without session commands as an error and stops listening", async () => {
    sessionStore.getState().connect();
    await settle();
    t.take("session_current").reject("Command session_current not found");
    await settle();
    expect(sessionStore.getState()).toMatchObject({ snapshot: null, error: "Command session_current not found" });
    expect(t.pending).toEqual([]);
    t.emit("session://state", session());
    expect(sessionStore.getState().snapshot).toBeNull();
  });

  it("ignores everything after disconnect", async () => {
    const disconnect = sessionStore.getState().connect();
    await settle();
    disconnect();
    t.take("session_current").resolve(session());
    await settle();
    expect(sessionStore.getState().snapshot).toBeNull();
    expect(t.pending).toEqual([]);
    t.emit("session://state", session());
    expect(sessionStore.getState().snapshot).toBeNull();
  });

  it("takes ticks, the pomodoro prompt and launches of the shown session only", async () => {
    const disconnect = await connected(session({ mode: "pomodoro", target_ms: 1_500_000 }));
    t.emit("session://tick", { elapsed_ms: 1_000, target_ms: 1_500_000 });
    expect(sessionStore.getState().snapshot).toMatchObject({ elapsed_ms: 1_000 });
    // A tick with the same time (a paused session's) leaves the snapshot as it was, so
    // nothing subscribed to it draws again.
    const shown = sessionStore.getState().snapshot;
    t.emit("session://tick", { elapsed_ms: 1_000, target_ms: 1_500_000 });
    expect(sessionStore.getState().snapshot).toBe(shown);
    t.emit("session://tick", { elapsed_ms: 1_000, target_ms: null });
    expect(sessionStore.getState().snapshot).toMatchObject({ elapsed_ms: 1_000, target_ms: null });
    t.emit("session://prompt", { kind: "idle" });
    expect(sessionStore.getState().snapshot!.target_reached).toBe(false);
    t.emit("session://prompt", { kind: "target_reached" });
    expect(sessionStore.getState().snapshot!.target_reached).toBe(true);

    t.emit("session://launch", launch("other", 1));
    expect(sessionStore.getState().launchResults).toEqual([]);
    expect(launchesStore.getState().launches).toEqual([]);
    t.emit("session://launch", launch("s1", 1));
    expect(sessionStore.getState().launchResults).toHaveLength(1);
    expect(launchesStore.getState().launches).toHaveLength(1);
    disconnect();
  });
});

describe("hand-off and quit", () => {
  it("keeps a stop request only for the shown session", async () => {
    sessionStore.setState({ snapshot: session() });
    let run = sessionStore.getState().requestStop();
    t.take("session_request_stop").resolve("s0");
    expect(await run).toBe(true);
    expect(sessionStore.getState().handoffSessionId).toBeNull();
    run = sessionStore.getState().requestStop();
    t.take("session_request_stop").resolve("s1");
    await run;
    expect(sessionStore.getState().handoffSessionId).toBe("s1");
    const dismiss = sessionStore.getState().dismissHandoff();
    const sent = t.take("session_handoff_dismiss");
    expect(sent.args).toEqual({ sessionId: "s1" });
    sent.resolve(null);
    await dismiss;
    expect(sessionStore.getState().handoffSessionId).toBeNull();
  });

  it("stops and quits once, and shows a failure as the quit error", async () => {
    sessionStore.setState({ snapshot: session(), quitSessionId: "s1" });
    const run = sessionStore.getState().confirmQuit();
    expect(await sessionStore.getState().confirmQuit()).toBe(false);
    await sessionStore.getState().dismissQuit(); // not while quitting
    expect(t.commands()).toEqual(["app_stop_and_quit"]);
    t.take("app_stop_and_quit").reject({ code: "invalid", message: "no session is open" });
    expect(await run).toBe(false);
    expect(sessionStore.getState()).toMatchObject({ quitPending: false, quitSessionId: "s1", quitError: "no session is open" });
  });
});
