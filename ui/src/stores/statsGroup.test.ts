import { beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../bridge/transport";
import { HeldTransport, settle } from "./heldTransport";
import { statsGroupStore } from "./statsGroupStore";

let t: HeldTransport;

beforeEach(() => {
  t = new HeldTransport();
  setTransport(t);
  statsGroupStore.setState({ value: "project", loaded: false, busy: false, error: null });
});

describe("the Stats grouping", () => {
  it.each([
    ["task", "task"],
    ["project", "project"],
    ["anything else", "project"],
    [null, "project"],
  ])("a stored %j groups by %s", async (stored, value) => {
    const load = statsGroupStore.getState().load();
    t.take("settings_get").resolve({ "stats.group_by": stored });
    await load;
    expect(statsGroupStore.getState()).toMatchObject({ value, loaded: true, busy: false, error: null });
  });

  it("refuses to save before the first load and while busy", async () => {
    expect(await statsGroupStore.getState().save("task")).toBe(false);
    expect(t.sent).toEqual([]);
    const load = statsGroupStore.getState().load();
    expect(await statsGroupStore.getState().save("task")).toBe(false);
    t.take("settings_get").resolve({ "stats.group_by": "project" });
    await load;
    const save = statsGroupStore.getState().save("task");
    await settle();
    const sent = t.take("settings_set");
    expect(sent.args).toEqual({ key: "stats.group_by", value: "task" });
    expect(statsGroupStore.getState().value).toBe("project"); // not before the back end took it
    sent.resolve(null);
    expect(await save).toBe(true);
    expect(statsGroupStore.getState().value).toBe("task");
  });

  it("keeps the old grouping when the save fails, and shows why", async () => {
    statsGroupStore.setState({ loaded: true });
    const save = statsGroupStore.getState().save("task");
    t.take("settings_set").reject({ code: "internal", message: "database error: disk I/O error" });
    expect(await save).toBe(false);
    expect(statsGroupStore.getState()).toMatchObject({ value: "project", busy: false, error: "database error: disk I/O error" });
  });

  it("keeps the grouping it had when the load fails", async () => {
    statsGroupStore.setState({ value: "task", loaded: true });
    const load = statsGroupStore.getState().load();
    t.take("settings_get").reject("cannot read settings");
    await load;
    expect(statsGroupStore.getState()).toMatchObject({ value: "task", loaded: true, error: "cannot read settings" });
  });
});
