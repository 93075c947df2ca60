import { describe, expect, it } from "vitest";
import type { LaunchRecord } from "../bridge/types";
import { project } from "../helpers/fixtures";
import { settle } from "./heldTransport";
import { launchesStore } from "./launchesStore";
import { layoutStore } from "./layoutStore";
import { projectsStore } from "./projectsStore";
import { answerRefresh, ids, t } from "./planningSetup";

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
