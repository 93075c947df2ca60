import { beforeEach, describe, expect, it } from "vitest";
import { setTransport, type Transport } from "../bridge/transport";
import { item, project, task } from "../helpers/fixtures";
import { launchesStore } from "./launchesStore";
import { layoutStore } from "./layoutStore";
import { projectsStore } from "./projectsStore";
import { normalizeSettings, settingsStore } from "./settingsStore";
import { tasksStore } from "./tasksStore";

interface Pending {
  command: string;
  args: Record<string, unknown> | undefined;
  resolve(v: unknown): void;
  reject(e: unknown): void;
}

// Holds every call until the test answers it.
class HeldTransport implements Transport {
  pending: Pending[] = [];
  windowLabel = () => "main";
  platform = () => "linux";
  appVersion = () => "0.2.0";
  invoke(command: string, args?: Record<string, unknown>) {
    return new Promise((resolve, reject) => this.pending.push({ command, args, resolve, reject }));
  }
  async listen() {
    return () => {};
  }
  take(command: string): Pending {
    const i = this.pending.findIndex((p) => p.command === command);
    if (i < 0) throw new Error(`no pending ${command}; pending: ${this.pending.map((p) => p.command).join(", ")}`);
    return this.pending.splice(i, 1)[0];
  }
  commands() {
    return this.pending.map((p) => p.command);
  }
}

const tick = () => new Promise((r) => setTimeout(r, 0));

const defaults = {
  "stats.group_by": "project",
  "review.last_shown_date": null,
  "ui.sidebar_collapsed": false,
  "ui.right_panel_collapsed": false,
  "ui.right_panel_tab": "calendar",
  "ui.theme": "system",
  "tracking.window_titles": false,
  "tracking.idle_minutes": 5,
  "session.pomodoro_minutes": 25,
  "window.focusbar_position": null,
  "app.launch_at_login": false,
};

let t: HeldTransport;
beforeEach(() => {
  t = new HeldTransport();
  setTransport(t);
  settingsStore.setState({ values: null, busy: false, error: null, message: null });
  tasksStore.setState({ planningBusy: false });
  tasksStore.getState().empty();
  launchesStore.getState().clear();
});

describe("settingsStore", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["system", "system"],
    ["Dark", "system"],
    [null, "system"],
    [3, "system"],
  ])("reads the stored theme %j as %s", (stored, shown) => {
    expect(normalizeSettings({ ...defaults, "ui.theme": stored })["ui.theme"]).toBe(shown);
  });

  it("keeps exactly the five keys it shows", async () => {
    const load = settingsStore.getState().load();
    t.take("settings_get").resolve(defaults);
    await load;
    expect(Object.keys(settingsStore.getState().values!)).toEqual([
      "ui.theme",
      "tracking.window_titles",
      "tracking.idle_minutes",
      "session.pomodoro_minutes",
      "app.launch_at_login",
    ]);
  });

  it("refuses a save while busy, and keeps the old value when the back end refuses", async () => {
    const load = settingsStore.getState().load();
    expect(await settingsStore.getState().save("session.pomodoro_minutes", 30)).toBe(false);
    t.take("settings_get").resolve(defaults);
    await load;

    const refused = settingsStore.getState().save("session.pomodoro_minutes", 30);
    expect(settingsStore.getState().busy).toBe(true);
    t.take("settings_set").reject({ code: "invalid", message: "invalid value for 'session.pomodoro_minutes'" });
    expect(await refused).toBe(false);
    expect(settingsStore.getState()).toMatchObject({
      busy: false,
      error: "invalid value for 'session.pomodoro_minutes'",
    });
    expect(settingsStore.getState().values!["session.pomodoro_minutes"]).toBe(25);

    const saved = settingsStore.getState().save("session.pomodoro_minutes", 30);
    const sent = t.take("settings_set");
    expect(sent.args).toEqual({ key: "session.pomodoro_minutes", value: 30 });
    sent.resolve(null);
    expect(await saved).toBe(true);
    expect(settingsStore.getState()).toMatchObject({ error: null, busy: false });
    expect(settingsStore.getState().values!["session.pomodoro_minutes"]).toBe(30);
  });

  it("says Export saved. only when the file was written", async () => {
    settingsStore.setState({ message: "old" });
    let run = settingsStore.getState().exportData();
    expect(settingsStore.getState().message).toBeNull();
    t.take("data_export").resolve(false);
    await run;
    expect(settingsStore.getState()).toMatchObject({ message: null, error: null });
    run = settingsStore.getState().exportData();
    t.take("data_export").resolve(true);
    await run;
    expect(settingsStore.getState().message).toBe("Export saved.");
    run = settingsStore.getState().exportData();
    t.take("data_export").reject({ code: "invalid", message: "Choose a JSON file." });
    await run;
    expect(settingsStore.getState()).toMatchObject({ message: null, error: "Choose a JSON file." });
  });

  it("drops the values after deleting, and keeps them when the deletion fails", async () => {
    settingsStore.setState({ values: normalizeSettings(defaults) });
    let run = settingsStore.getState().deleteData();
    t.take("data_delete_all").reject({ code: "internal", message: "database error: busy" });
    expect(await run).toBe(false);
    expect(settingsStore.getState().values).not.toBeNull();
    run = settingsStore.getState().deleteData();
    t.take("data_delete_all").resolve(null);
    expect(await run).toBe(true);
    expect(settingsStore.getState()).toMatchObject({ values: null, message: "Data deleted.", busy: false });
  });
});

describe("tasksStore", () => {
  it("loads tasks, completed tasks and each task's enabled workspace, then asks the item status", async () => {
    const before = Date.now();
    const run = tasksStore.getState().refresh();
    const completed = t.take("tasks_list_completed");
    const bound = completed.args!.before as number;
    expect(bound).toBeGreaterThan(before);
    t.take("tasks_list").resolve([task("a"), task("b")]);
    completed.resolve([task("done", { status: "done" })]);
    await tick();
    expect(t.commands()).toEqual(["workspace_get", "workspace_get"]);
    t.take("workspace_get").resolve([item("i1"), item("i2", { enabled: false }), item("i1", { read_only: true })]);
    t.take("workspace_get").resolve([]);
    await tick();
    const status = t.take("items_status");
    expect(status.args).toEqual({ taskIds: ["a"], projectIds: [] });
    status.resolve([
      { task_id: "a", project_id: null, item_id: "i1", status: "open" },
      { task_id: null, project_id: "p", item_id: "i9", status: "open" },
    ]);
    await run;
    const s = tasksStore.getState();
    expect(s.tasks.map((x) => x.id)).toEqual(["a", "b"]);
    expect(s.completed.map((x) => x.id)).toEqual(["done"]);
    expect(s.workspaces.a.map((i) => i.id)).toEqual(["i1"]);
    expect(s.workspaces.b).toEqual([]);
    expect(s.statuses).toEqual({ "a:i1": "open" });
    expect(s.completedBefore).toBe(bound - 2_592_000_000);

    // The periodic check: the same answer keeps the statuses as they were (no card draws
    // again); a changed one replaces them.
    const answer = (status: string) => [{ task_id: "a", project_id: null, item_id: "i1", status }];
    let again = tasksStore.getState().refreshStatus();
    t.take("items_status").resolve(answer("open"));
    await again;
    expect(tasksStore.getState().statuses).toBe(s.statuses);
    again = tasksStore.getState().refreshStatus();
    t.take("items_status").resolve(answer("missing"));
    await again;
    expect(tasksStore.getState().statuses).toEqual({ "a:i1": "missing" });
  });

  it("asks nothing while a planning change is shown", async () => {
    tasksStore.setState({ planningBusy: true });
    await tasksStore.getState().refresh();
    expect(t.pending).toEqual([]);
  });

  it("drops answers that arrive after the store was emptied", async () => {
    tasksStore.setState({ tasks: [task("old") as never] });
    const run = tasksStore.getState().refresh();
    tasksStore.getState().empty();
    expect(tasksStore.getState().tasks).toEqual([]);
    t.take("tasks_list").resolve([task("stale")]);
    t.take("tasks_list_completed").resolve([]);
    await run;
    expect(tasksStore.getState().tasks).toEqual([]);
    expect(t.pending).toEqual([]);
  });

  it("runs one status request at a time with one more queued", async () => {
    tasksStore.setState({ workspaces: { a: [item("i1")] } });
    const first = tasksStore.getState().refreshStatus();
    void tasksStore.getState().refreshStatus();
    void tasksStore.getState().refreshStatus();
    expect(t.commands()).toEqual(["items_status"]);
    t.take("items_status").reject("gone");
    await first;
    await tick();
    expect(t.commands()).toEqual(["items_status"]);
    t.take("items_status").resolve([]);
    await tick();
    expect(t.pending).toEqual([]);
  });

  it("keeps its lists and shows the failure when a load fails", async () => {
    tasksStore.setState({ tasks: [task("kept") as never] });
    const run = tasksStore.getState().refresh();
    t.take("tasks_list").reject({ code: "internal", message: "database error: locked" });
    t.take("tasks_list_completed").resolve([]);
    await run;
    expect(tasksStore.getState().tasks.map((x) => x.id)).toEqual(["kept"]);
    expect(tasksStore.getState().error).toBe("database error: locked");
  });
});

describe("projects, launches and layout", () => {
  it("applies only the newest projects answer", async () => {
    const first = projectsStore.getState().refresh();
    const second = projectsStore.getState().refresh();
    const [a, b] = [t.take("projects_list"), t.take("projects_list")];
    b.resolve([project("new")]);
    await second;
    a.resolve([project("old")]);
    await first;
    expect(projectsStore.getState().projects.map((p) => p.id)).toEqual(["new"]);
  });

  it("clears launches and drops a pending load", async () => {
    const load = launchesStore.getState().load();
    launchesStore.getState().clear();
    t.take("launch_pending").resolve([{ launch_id: "l", task_id: "t", project_id: null, session_id: null, results: [], pending: [] }]);
    await load;
    expect(launchesStore.getState()).toMatchObject({ launches: [], resolving: {}, error: null });
  });

  it.each([
    [{}, { "ui.sidebar_collapsed": false, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "calendar" }],
    [
      { "ui.sidebar_collapsed": true, "ui.right_panel_collapsed": "true", "ui.right_panel_tab": "tasks" },
      { "ui.sidebar_collapsed": true, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "tasks" },
    ],
    [{ "ui.right_panel_tab": "Tasks" }, { "ui.sidebar_collapsed": false, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "calendar" }],
  ])("normalises the layout settings %j", async (stored, values) => {
    const load = layoutStore.getState().load();
    t.take("settings_get").resolve({ ...defaults, ...stored });
    await load;
    expect(layoutStore.getState()).toMatchObject({ values, loaded: true, busy: false, error: null });
  });
});
