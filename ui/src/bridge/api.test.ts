/// <reference types="node" />
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { api } from "./api";
import { errorText } from "./errors";
import { onRecurrenceChanged, onUpdateReady, sessionEvents } from "./events";
import { EventHub, setTransport, type Transport, type Unlisten } from "./transport";

// Records every call; answers with a scripted reply.
class RecordingTransport implements Transport {
  calls: { command: string; args: Record<string, unknown> | undefined }[] = [];
  hub = new EventHub();
  reply: (command: string) => Promise<unknown> = () => Promise.resolve(null);
  windowLabel() {
    return "main";
  }
  platform() {
    return "linux";
  }
  appVersion() {
    return "0.2.0";
  }
  invoke(command: string, args?: Record<string, unknown>) {
    this.calls.push({ command, args });
    return this.reply(command);
  }
  async listen(event: string, handler: (p: unknown) => void): Promise<Unlisten> {
    return this.hub.add(event, handler);
  }
}

let t: RecordingTransport;
beforeEach(() => {
  t = new RecordingTransport();
  setTransport(t);
});
afterEach(() => setTransport(new RecordingTransport()));

const input = { title: "A" };
const patch = { title: "B" };
const projectPatch = { name: "B" };
const undo = {
  previous_date: "2024-03-04",
  previous_order: 1024,
  previous_review_date: null,
  expected_date: "2024-03-05",
  expected_order: 2048,
  expected_blocks: [],
  blocks: [],
};

// [function call, command, the exact argument object (undefined: none sent)]
const cases: [string, () => Promise<unknown>, string, Record<string, unknown> | undefined][] = [
  ["tasksList", () => api.tasksList(), "tasks_list", undefined],
  ["tasksListCompleted()", () => api.tasksListCompleted(), "tasks_list_completed", { before: null }],
  ["tasksListCompleted(5)", () => api.tasksListCompleted(5), "tasks_list_completed", { before: 5 }],
  ["taskCreate", () => api.taskCreate(input), "task_create", { input }],
  ["taskUpdate", () => api.taskUpdate("t1", patch), "task_update", { id: "t1", patch }],
  ["taskDelete", () => api.taskDelete("t1"), "task_delete", { id: "t1" }],
  ["taskReorder", () => api.taskReorder("t1", "b", null), "task_reorder", { id: "t1", beforeId: "b", afterId: null }],
  [
    "taskMoveProject",
    () => api.taskMoveProject("t1", "p", null, "a"),
    "task_move_project",
    { id: "t1", projectId: "p", beforeId: null, afterId: "a" },
  ],
  ["taskComplete", () => api.taskComplete("t1"), "task_complete", { id: "t1" }],
  ["taskUncomplete", () => api.taskUncomplete("t1"), "task_uncomplete", { id: "t1" }],
  ["taskChecklist", () => api.taskChecklist("t1"), "task_checklist", { taskId: "t1" }],
  [
    "taskChecklistSave",
    () => api.taskChecklistSave("t1", [{ text: "x", done: false }]),
    "task_checklist_save",
    { taskId: "t1", items: [{ text: "x", done: false }] },
  ],
  ["checklistItemSetDone", () => api.checklistItemSetDone("c", true), "checklist_item_set_done", { id: "c", done: true }],
  ["projectsList", () => api.projectsList(), "projects_list", undefined],
  ["projectCreate", () => api.projectCreate("P"), "project_create", { name: "P" }],
  ["projectUpdate", () => api.projectUpdate("p", projectPatch), "project_update", { id: "p", patch: projectPatch }],
  ["projectDelete", () => api.projectDelete("p"), "project_delete", { id: "p" }],
  [
    "projectReorder",
    () => api.projectReorder("p", null, "q"),
    "project_reorder",
    { id: "p", beforeId: null, afterId: "q" },
  ],
  ["boardWeek", () => api.boardWeek("2024-03-04"), "board_week", { startDate: "2024-03-04" }],
  [
    "taskSchedule",
    () => api.taskSchedule("t1", null, null, null),
    "task_schedule",
    { id: "t1", date: null, beforeId: null, afterId: null },
  ],
  ["tasksDismissOverdue", () => api.tasksDismissOverdue(["a", "b"]), "tasks_dismiss_overdue", { ids: ["a", "b"] }],
  ["timeBlocksDay", () => api.timeBlocksDay("2024-03-05"), "time_blocks_day", { date: "2024-03-05" }],
  [
    "timeBlockCreate",
    () => api.timeBlockCreate("t1", "2024-03-05", 540, 600),
    "time_block_create",
    { taskId: "t1", date: "2024-03-05", startMinute: 540, endMinute: 600 },
  ],
  [
    "timeBlockUpdate",
    () => api.timeBlockUpdate("b", 60, 75),
    "time_block_update",
    { id: "b", startMinute: 60, endMinute: 75 },
  ],
  ["timeBlockDelete", () => api.timeBlockDelete("b"), "time_block_delete", { id: "b" }],
  [
    "timeBlocksRestore",
    () => api.timeBlocksRestore("t1", null, undo),
    "time_blocks_restore",
    { taskId: "t1", date: null, blocks: undo },
  ],
  ["reviewPending", () => api.reviewPending(), "review_pending", undefined],
  [
    "reviewApply",
    () => api.reviewApply([{ task_id: "t1", action: "today" }]),
    "review_apply",
    { choices: [{ task_id: "t1", action: "today" }] },
  ],
  ["recurrenceGet", () => api.recurrenceGet("t1"), "recurrence_get", { taskId: "t1" }],
  ["recurrenceSet", () => api.recurrenceSet("t1", null), "recurrence_set", { taskId: "t1", rule: null }],
  ["recurrenceUpdateTemplate", () => api.recurrenceUpdateTemplate("t1"), "recurrence_update_template", { taskId: "t1" }],
  ["sessionCurrent", () => api.sessionCurrent(), "session_current", undefined],
  [
    "sessionStart open",
    () => api.sessionStart("t1", "open"),
    "session_start",
    { taskId: "t1", mode: "open", targetMinutes: null },
  ],
  [
    "sessionStart pomodoro",
    () => api.sessionStart("t1", "pomodoro", 25),
    "session_start",
    { taskId: "t1", mode: "pomodoro", targetMinutes: 25 },
  ],
  ["sessionPause", () => api.sessionPause(), "session_pause", undefined],
  ["sessionResume", () => api.sessionResume(), "session_resume", undefined],
  ["sessionKeepGoing", () => api.sessionKeepGoing(), "session_keep_going", undefined],
  [
    "sessionIdleResponse",
    () => api.sessionIdleResponse("s", 1000, "keep"),
    "session_idle_response",
    { sessionId: "s", idleStartedAt: 1000, action: "keep" },
  ],
  ["sessionStop", () => api.sessionStop("done", null), "session_stop", { outcome: "done", handoffNote: null }],
  ["sessionsList()", () => api.sessionsList(), "sessions_list", { taskId: null }],
  ["sessionsList(t1)", () => api.sessionsList("t1"), "sessions_list", { taskId: "t1" }],
  ["sessionDetail", () => api.sessionDetail("s"), "session_detail", { sessionId: "s" }],
  ["statsWeek", () => api.statsWeek("2024-03-04"), "stats_week", { startDate: "2024-03-04" }],
  ["statsTask", () => api.statsTask("t1"), "stats_task", { taskId: "t1" }],
  ["workspaceGet", () => api.workspaceGet("t1"), "workspace_get", { taskId: "t1" }],
  ["workspaceSave", () => api.workspaceSave("t1", []), "workspace_save", { taskId: "t1", entries: [] }],
  ["workspaceOpen", () => api.workspaceOpen("t1"), "workspace_open", { taskId: "t1" }],
  ["projectWorkspaceGet", () => api.projectWorkspaceGet("p"), "project_workspace_get", { projectId: "p" }],
  [
    "projectWorkspaceSave",
    () => api.projectWorkspaceSave("p", []),
    "project_workspace_save",
    { projectId: "p", entries: [] },
  ],
  ["projectWorkspaceOpen", () => api.projectWorkspaceOpen("p"), "project_workspace_open", { projectId: "p" }],
  ["launchPending", () => api.launchPending(), "launch_pending", undefined],
  [
    "launchResolve",
    () => api.launchResolve("l", ["i1"]),
    "launch_resolve",
    { launchId: "l", openItemIds: ["i1"] },
  ],
  ["itemLibrary", () => api.itemLibrary(), "item_library", undefined],
  ["itemDelete", () => api.itemDelete("i1"), "item_delete", { itemId: "i1" }],
  ["itemsStatus tasks", () => api.itemsStatus(["t1"]), "items_status", { taskIds: ["t1"], projectIds: [] }],
  [
    "itemsStatus both",
    () => api.itemsStatus(["t1"], ["p"]),
    "items_status",
    { taskIds: ["t1"], projectIds: ["p"] },
  ],
  ["settingsGet", () => api.settingsGet(), "settings_get", undefined],
  [
    "settingsSet",
    () => api.settingsSet("ui.theme", "dark"),
    "settings_set",
    { key: "ui.theme", value: "dark" },
  ],
  ["settingsSet null", () => api.settingsSet("review.last_shown_date", null), "settings_set", {
    key: "review.last_shown_date",
    value: null,
  }],
  ["dataExport", () => api.dataExport(), "data_export", undefined],
  ["dataDeleteAll", () => api.dataDeleteAll(), "data_delete_all", undefined],
  ["openWindowsList", () => api.openWindowsList(), "open_windows_list", undefined],
  ["installedApps", () => api.installedApps(), "installed_apps", undefined],
  ["appIcon", () => api.appIcon("/usr/bin/code"), "app_icon", { path: "/usr/bin/code" }],
  ["resizeFocusBar", () => api.resizeFocusBar(96), "focusbar_resize", { height: 96 }],
  ["appOpen", () => api.appOpen(), "app_open", undefined],
  ["sessionRequestStop", () => api.sessionRequestStop(), "session_request_stop", undefined],
  ["sessionHandoffPending", () => api.sessionHandoffPending(), "session_handoff_pending", undefined],
  ["sessionHandoffDismiss", () => api.sessionHandoffDismiss("s"), "session_handoff_dismiss", { sessionId: "s" }],
  ["appQuitPending", () => api.appQuitPending(), "app_quit_pending", undefined],
  ["appQuitDismiss", () => api.appQuitDismiss("s"), "app_quit_dismiss", { sessionId: "s" }],
  ["appStopAndQuit", () => api.appStopAndQuit("s"), "app_stop_and_quit", { sessionId: "s" }],
  ["updateStatus", () => api.updateStatus(), "update_status", undefined],
  ["updateInstall", () => api.updateInstall(), "update_install", undefined],
];

describe("command client", () => {
  it.each(cases)("%s sends its command with exactly its argument keys", async (_name, run, command, args) => {
    await run();
    expect(t.calls).toHaveLength(1);
    expect(t.calls[0].command).toBe(command);
    if (args === undefined) {
      expect(t.calls[0].args).toBeUndefined();
    } else {
      // Same keys in the same order, same values.
      expect(Object.keys(t.calls[0].args ?? {})).toEqual(Object.keys(args));
      expect(t.calls[0].args).toStrictEqual(args);
    }
  });

  it("has one function for each of the 69 commands", () => {
    const commands = new Set(cases.map((c) => c[2]));
    expect(commands.size).toBe(69);
    expect(Object.keys(api)).toHaveLength(69);
  });

  it("passes the result through and rejects with the failure value unchanged", async () => {
    t.reply = (c) => (c === "tasks_list" ? Promise.resolve([{ id: "x" }]) : Promise.reject({ code: "invalid", message: "m" }));
    await expect(api.tasksList()).resolves.toEqual([{ id: "x" }]);
    await expect(api.taskDelete("x")).rejects.toEqual({ code: "invalid", message: "m" });
    t.reply = () => Promise.reject("Command task_delete not found");
    await expect(api.taskDelete("x")).rejects.toBe("Command task_delete not found");
  });
});

// The core's command table with the argument keys each handler reads, which the C++
// build writes (cmake/command_list.cmake).
let coreList: Record<string, string[]> | undefined;
function coreCommands(): Record<string, string[]> {
  if (coreList) return coreList;
  const path = fileURLToPath(new URL("../../../build/commands.json", import.meta.url));
  if (!existsSync(path)) {
    throw new Error(`${path} is missing: build the core first (script/build debug), which writes the core's command list`);
  }
  coreList = JSON.parse(readFileSync(path, "utf8")) as Record<string, string[]>;
  return coreList;
}

describe("command client against the core's command table", () => {
  it.each(cases)("%s calls a command of the core with the keys its handler reads", (_name, _run, command, args) => {
    const core = coreCommands();
    expect(Object.keys(core), `the core has no command "${command}"`).toContain(command);
    expect(Object.keys(args ?? {}).sort()).toEqual([...core[command]].sort());
  });

  it("has a call for every command of the core", () => {
    const core = coreCommands();
    const called = new Set(cases.map((c) => c[2]));
    expect(Object.keys(core).filter((c) => !called.has(c))).toEqual([]);
  });
});

describe("errorText", () => {
  it.each([
    [{ code: "not_found", message: "task not found" }, "task not found"],
    ["invalid args `id` for command `task_delete`: missing", "invalid args `id` for command `task_delete`: missing"],
    [new Error("boom"), "boom"],
    [{ code: "x" }, "[object Object]"],
    [{ message: 42 }, "42"],
    [null, "null"],
    [undefined, "undefined"],
  ])("%j gives %j", (value, text) => {
    expect(errorText(value)).toBe(text);
  });
});

describe("events", () => {
  it("hands each subscriber its event's payload and stops after release", async () => {
    const ticks: unknown[] = [];
    const states: unknown[] = [];
    let ready = 0;
    let changed = 0;
    const releaseTick = await sessionEvents.tick((p) => ticks.push(p));
    await sessionEvents.state((p) => states.push(p));
    await onUpdateReady(() => ready++);
    await onRecurrenceChanged(() => changed++);

    t.hub.deliver("session://tick", { elapsed_ms: 1000, target_ms: null });
    t.hub.deliver("session://state", { state: "idle" });
    t.hub.deliver("update://ready", { version: "1.0.0" });
    t.hub.deliver("tasks://recurrence-changed", null);
    t.hub.deliver("tasks://changed", null);
    releaseTick();
    t.hub.deliver("session://tick", { elapsed_ms: 2000, target_ms: null });

    expect(ticks).toEqual([{ elapsed_ms: 1000, target_ms: null }]);
    expect(states).toEqual([{ state: "idle" }]);
    expect(ready).toBe(1);
    expect(changed).toBe(1);
  });

  it("keeps delivering to the other subscribers when one throws", () => {
    const hub = new EventHub();
    const seen: string[] = [];
    hub.add("app://quit", () => {
      throw new Error("bad");
    });
    hub.add("app://quit", () => seen.push("second"));
    const err = console.error;
    console.error = () => {};
    hub.deliver("app://quit", { session_id: "s" });
    console.error = err;
    expect(seen).toEqual(["second"]);
  });
});
