import { beforeEach, describe, expect, it } from "vitest";
import { setTransport, type Transport } from "../../bridge/transport";
import type { ChecklistItem, Rule } from "../../bridge/types";
import { entryFromItem, newEntry } from "../../helpers/entries";
import { item, task } from "../../helpers/fixtures";
import {
  canSave,
  checklistDirty,
  checklistDrafts,
  checklistInput,
  editorDirty,
  initialDrafts,
  plannedValid,
  runSave,
  savePlan,
  taskPatch,
  type EditorState,
  type SaveDeps,
  type SaveEvents,
} from "./editorModel";
import { fieldsFromRule } from "./repeatForm";

const WED = "2025-03-12";

beforeEach(() => {
  const t: Transport = {
    windowLabel: () => "main",
    platform: () => "linux",
    appVersion: () => "0.2.0",
    invoke: async () => null,
    listen: async () => () => {},
  };
  setTransport(t);
});

const checklistItem = (id: string, text: string, done = false): ChecklistItem => ({
  id,
  task_id: "t",
  text,
  done,
  sort_order: 1,
  created_at: 0,
  updated_at: 0,
});

const weekly: Rule = { freq: "weekly", interval: 1, weekdays: 4, month_day: null, start_date: WED, end_date: null };

// An editor just opened on a task with a day, one own workspace item, a project item and one step.
function opened(fields: Partial<EditorState> = {}): EditorState {
  const t = task("t", { title: "Report", scheduled_date: WED, planned_minutes: 30, notes: "n" });
  const workspace = [item("p1", { read_only: true }), item("i1")];
  const loaded = [checklistItem("c1", "Outline")];
  const initial = initialDrafts(t);
  return {
    task: t,
    initial,
    drafts: initial,
    entries: [entryFromItem(workspace[1])],
    workspace,
    checklist: checklistDrafts(loaded),
    loadedChecklist: loaded,
    rule: null,
    hadRule: false,
    repeat: fieldsFromRule(null, WED, WED),
    applyToFuture: false,
    projectWorkspaceLoading: false,
    busy: false,
    ...fields,
  };
}

describe("the drafts of a task", () => {
  it("sends all six fields, trimmed, with blanks as null and the title as typed", () => {
    const d = { title: "  Report ", project: "", day: "", notes: "  ", planned: " 45 ", nextStep: " Open it " };
    expect(taskPatch(d)).toEqual({
      project_id: null,
      scheduled_date: null,
      title: "  Report ",
      notes: null,
      planned_minutes: 45,
      next_step: "Open it",
    });
    expect(taskPatch({ ...d, project: "p", day: WED, planned: "" })).toMatchObject({ project_id: "p", scheduled_date: WED, planned_minutes: null });
  });

  it.each([
    ["", true],
    ["  ", true],
    ["1", true],
    [" 90 ", true],
    ["0", false],
    ["-5", false],
    ["1.5", false],
    ["1e2", false],
    ["ten", false],
  ])("planned minutes %j valid: %s", (text, valid) => {
    expect(plannedValid(text)).toBe(valid);
  });
});

describe("what makes the editor dirty", () => {
  const cases: [string, Partial<EditorState> | ((s: EditorState) => Partial<EditorState>), boolean][] = [
    ["nothing changed", {}, false],
    ["a field changed", (s) => ({ drafts: { ...s.drafts, notes: "other" } }), true],
    ["a field changed and changed back", (s) => ({ drafts: { ...s.drafts } }), false],
    ["a workspace entry switched off", (s) => ({ entries: s.entries.map((e) => ({ ...e, enabled: false })) }), true],
    ["a workspace entry added", (s) => ({ entries: [...s.entries, { ...newEntry(), target_kind: "url", target: "a.org" }] }), true],
    ["a step ticked", (s) => ({ checklist: s.checklist.map((c) => ({ ...c, done: true })) }), true],
    ["a step added", (s) => ({ checklist: [...s.checklist, { key: "k", id: null, text: "More", done: false }] }), true],
    ["a repeat chosen", (s) => ({ repeat: { ...s.repeat, kind: "daily" } }), true],
    ["only the template box ticked", { applyToFuture: true }, true],
    // While the rule loads no repeat counts as a change.
    ["repeat fields while the rule loads", (s) => ({ rule: undefined, repeat: { ...s.repeat, kind: "daily" } }), false],
  ];
  it.each(cases)("%s", (_, change, dirty) => {
    const s = opened();
    const next = { ...s, ...(typeof change === "function" ? change(s) : change) };
    expect(editorDirty(next)).toBe(dirty);
  });
});

describe("when Save may run", () => {
  const cases: [string, (s: EditorState) => Partial<EditorState>, boolean][] = [
    ["a clean, loaded editor", () => ({}), true],
    ["while busy", () => ({ busy: true }), false],
    ["before the workspace loaded", () => ({ workspace: null }), false],
    ["while the project's workspace loads", () => ({ projectWorkspaceLoading: true }), false],
    ["before the checklist loaded", () => ({ loadedChecklist: null }), false],
    ["before the rule loaded", () => ({ rule: undefined }), false],
    ["with a blank title", (s) => ({ drafts: { ...s.drafts, title: "   " } }), false],
    ["with bad planned minutes", (s) => ({ drafts: { ...s.drafts, planned: "0" } }), false],
    ["with a blank step", (s) => ({ checklist: [{ ...s.checklist[0], text: " " }] }), false],
    ["with an unfinished entry", (s) => ({ entries: [...s.entries, newEntry()] }), false],
    ["repeating without a day", (s) => ({ drafts: { ...s.drafts, day: "" }, repeat: { ...s.repeat, kind: "daily" } }), false],
    ["not repeating without a day", (s) => ({ drafts: { ...s.drafts, day: "" } }), true],
  ];
  it.each(cases)("%s: %s", (_, change, allowed) => {
    const s = opened();
    expect(canSave({ ...s, ...change(s) })).toBe(allowed);
  });
});

describe("the checklist drafts", () => {
  it("compares ids, texts and ticks in order, and sends new steps without an id", () => {
    const loaded = [checklistItem("a", "One"), checklistItem("b", "Two")];
    const drafts = checklistDrafts(loaded);
    expect(checklistDirty(drafts, loaded)).toBe(false);
    expect(checklistDirty([drafts[1], drafts[0]], loaded)).toBe(true);
    expect(checklistDirty(drafts.slice(1), loaded)).toBe(true);
    expect(checklistDirty(drafts, null)).toBe(false);
    expect(checklistInput([...drafts, { key: "new", id: null, text: "Three", done: true }])).toEqual([
      { id: "a", text: "One", done: false },
      { id: "b", text: "Two", done: false },
      { text: "Three", done: true },
    ]);
  });
});

describe("the steps of Save", () => {
  function fakes(fail: Partial<Record<"workspace" | "checklist" | "update" | "rule" | "template", unknown>> = {}) {
    const calls: string[] = [];
    const seen: string[] = [];
    const step = <T>(name: keyof typeof fail, value: T) => async () => {
      calls.push(name);
      if (name in fail) throw fail[name];
      return value;
    };
    const deps: SaveDeps = {
      workspaceSave: step("workspace", [item("i1")]),
      checklistSave: step("checklist", [checklistItem("c1", "Outline")]),
      update: async () => {
        calls.push("update");
        return !("update" in fail);
      },
      updateError: () => (fail.update as string | null) ?? null,
      recurrenceSet: step("rule", weekly),
      recurrenceUpdateTemplate: step("template", null),
      refresh: async () => void calls.push("refresh"),
    };
    const events: SaveEvents = {
      workspaceSaved: () => void seen.push("workspace saved"),
      workspaceFailed: (m) => void seen.push(`workspace: ${m}`),
      checklistSaved: () => void seen.push("checklist saved"),
      checklistFailed: (m) => void seen.push(`checklist: ${m}`),
      ruleSaved: () => void seen.push("rule saved"),
      saveFailed: (m) => void seen.push(`save: ${m}`),
    };
    return { calls, seen, deps, events };
  }
  const text = (e: unknown) => String((e as { message?: string }).message ?? e);

  it("sends only the task when nothing changed", async () => {
    const f = fakes();
    expect(await runSave(savePlan(opened()), f.deps, f.events, text)).toBe(true);
    expect(f.calls).toEqual(["update"]);
  });

  it("sends every changed part in order, then refreshes for a repeat", async () => {
    const s = opened({ hadRule: true, rule: weekly, repeat: fieldsFromRule(weekly, WED, WED) });
    const changed: EditorState = {
      ...s,
      entries: s.entries.map((e) => ({ ...e, enabled: false })),
      checklist: [{ ...s.checklist[0], done: true }],
      repeat: { ...s.repeat, interval: "2" },
      applyToFuture: true,
    };
    const plan = savePlan(changed);
    expect(plan.rule).toEqual({ value: { ...weekly, interval: 2 } });
    const f = fakes();
    expect(await runSave(plan, f.deps, f.events, text)).toBe(true);
    expect(f.calls).toEqual(["workspace", "checklist", "update", "rule", "template", "refresh"]);
  });

  it("sends the template alone when only the box is ticked, and not for a task that did not repeat", () => {
    const repeating = opened({ hadRule: true, rule: weekly, repeat: fieldsFromRule(weekly, WED, WED), applyToFuture: true });
    expect(savePlan(repeating)).toMatchObject({ rule: null, template: true, workspace: null, checklist: null });
    const fresh = opened({ applyToFuture: true, repeat: { ...fieldsFromRule(null, WED, WED), kind: "daily" } });
    expect(savePlan(fresh).template).toBe(false);
    const stopped = { ...repeating, repeat: { ...repeating.repeat, kind: "none" as const } };
    expect(savePlan(stopped)).toMatchObject({ rule: { value: null }, template: false });
  });

  it("stops at a failed checklist after the workspace was saved", async () => {
    const s = opened();
    const plan = savePlan({ ...s, entries: [], checklist: [] });
    const f = fakes({ checklist: { code: "invalid", message: "checklist text must not be empty" } });
    expect(await runSave(plan, f.deps, f.events, text)).toBe(false);
    expect(f.calls).toEqual(["workspace", "checklist"]);
    expect(f.seen).toEqual(["workspace saved", "checklist: checklist text must not be empty"]);
  });

  it("shows the store's error for a refused task, or a text of its own", async () => {
    const f = fakes({ update: "title must not be empty" });
    await runSave(savePlan(opened()), f.deps, f.events, text);
    expect(f.seen).toEqual(["save: title must not be empty"]);
    const g = fakes({ update: null });
    await runSave(savePlan(opened()), g.deps, g.events, text);
    expect(g.seen).toEqual(["save: Could not save the task."]);
  });

  it("reports a refused rule after the task was saved, without refreshing", async () => {
    const s = opened();
    const plan = savePlan({ ...s, repeat: { ...s.repeat, kind: "daily" } });
    const f = fakes({ rule: { message: "a repeating task needs a Day" } });
    expect(await runSave(plan, f.deps, f.events, text)).toBe(false);
    expect(f.calls).toEqual(["update", "rule"]);
    expect(f.seen).toEqual(["save: a repeating task needs a Day"]);
  });
});
