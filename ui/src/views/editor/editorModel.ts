// The task editor's drafts and rules: what is dirty, what may be saved, and the steps
// Save sends, in order, each only while it is still needed.

import type { ChecklistInput, ChecklistItem, Rule, Task, TaskPatch, WorkspaceItem } from "../../bridge/types";
import { entriesChanged, entryComplete, entryInput, type WorkspaceEntry } from "../../helpers/entries";
import { repeatChanged, repeatValid, ruleFromFields, type RepeatFields } from "./repeatForm";

export interface Drafts {
  title: string;
  project: string; // "" = no project
  day: string; // "" = no day
  notes: string;
  planned: string;
  nextStep: string;
}

export function initialDrafts(task: Task): Drafts {
  return {
    title: task.title,
    project: task.project_id ?? "",
    day: task.scheduled_date ?? "",
    notes: task.notes ?? "",
    planned: task.planned_minutes === null ? "" : String(task.planned_minutes),
    nextStep: task.next_step ?? "",
  };
}

export function draftsChanged(a: Drafts, b: Drafts): boolean {
  return (Object.keys(a) as (keyof Drafts)[]).some((k) => a[k] !== b[k]);
}

export function plannedValid(text: string): boolean {
  const t = text.trim();
  return t === "" || (/^\d+$/.test(t) && Number(t) >= 1);
}

const orNull = (text: string) => {
  const t = text.trim();
  return t === "" ? null : t;
};

// All six fields, every time.
export function taskPatch(d: Drafts): TaskPatch {
  const planned = d.planned.trim();
  return {
    project_id: d.project === "" ? null : d.project,
    scheduled_date: d.day === "" ? null : d.day,
    title: d.title,
    notes: orNull(d.notes),
    planned_minutes: planned === "" ? null : Number(planned),
    next_step: orNull(d.nextStep),
  };
}

export interface ChecklistDraft {
  key: string;
  id: string | null; // null for an item not saved yet
  text: string;
  done: boolean;
}

export function checklistDrafts(items: readonly ChecklistItem[]): ChecklistDraft[] {
  return items.map((i) => ({ key: i.id, id: i.id, text: i.text, done: i.done }));
}

export function newChecklistKey(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  return `new-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

export function checklistDirty(drafts: readonly ChecklistDraft[], loaded: readonly ChecklistItem[] | null): boolean {
  if (loaded === null) return false;
  if (drafts.length !== loaded.length) return true;
  return drafts.some((d, i) => d.id !== loaded[i].id || d.text !== loaded[i].text || d.done !== loaded[i].done);
}

export function checklistValid(drafts: readonly ChecklistDraft[], loaded: readonly ChecklistItem[] | null): boolean {
  return loaded !== null && drafts.every((d) => d.text.trim() !== "");
}

export function checklistInput(drafts: readonly ChecklistDraft[]): ChecklistInput[] {
  return drafts.map((d) => (d.id === null ? { text: d.text, done: d.done } : { id: d.id, text: d.text, done: d.done }));
}

// Everything the rules read, at one moment.
export interface EditorState {
  task: Task;
  initial: Drafts;
  drafts: Drafts;
  // The task's own entries as edited, and the saved workspace (null until loaded).
  entries: readonly WorkspaceEntry[];
  workspace: readonly WorkspaceItem[] | null;
  checklist: readonly ChecklistDraft[];
  loadedChecklist: readonly ChecklistItem[] | null;
  // undefined while the rule loads; null when the task does not repeat.
  rule: Rule | null | undefined;
  // Whether the task had a rule when the editor opened (known once the rule loaded).
  hadRule: boolean;
  repeat: RepeatFields;
  applyToFuture: boolean;
  projectWorkspaceLoading: boolean;
  busy: boolean;
}

// The task's own saved entries (the project's come first and are not the task's).
export function ownItems(workspace: readonly WorkspaceItem[]): WorkspaceItem[] {
  return workspace.filter((i) => !i.read_only);
}

export function workspaceDirty(s: Pick<EditorState, "entries" | "workspace">): boolean {
  return s.workspace !== null && entriesChanged(s.entries, ownItems(s.workspace));
}

export function anchorOf(s: Pick<EditorState, "rule" | "drafts">): string {
  return s.rule ? s.rule.start_date : s.drafts.day;
}

export function repeatIsChanged(s: EditorState): boolean {
  return repeatChanged(s.rule, s.repeat, anchorOf(s));
}

export function repeatIsValid(s: EditorState): boolean {
  return repeatValid(s.repeat, s.drafts.day, anchorOf(s));
}

export function repeating(s: Pick<EditorState, "rule" | "task">): boolean {
  return s.rule === undefined ? s.task.recurrence_id !== null : s.rule !== null;
}

// The template box is offered (and counts) only for a task that repeated at opening.
export function templateOffered(s: EditorState): boolean {
  return s.hadRule && s.repeat.kind !== "none";
}

export function editorDirty(s: EditorState): boolean {
  return (
    draftsChanged(s.drafts, s.initial) ||
    workspaceDirty(s) ||
    checklistDirty(s.checklist, s.loadedChecklist) ||
    repeatIsChanged(s) ||
    s.applyToFuture
  );
}

export function canSave(s: EditorState): boolean {
  return (
    !s.busy &&
    s.workspace !== null &&
    !s.projectWorkspaceLoading &&
    s.drafts.title.trim() !== "" &&
    plannedValid(s.drafts.planned) &&
    checklistValid(s.checklist, s.loadedChecklist) &&
    s.rule !== undefined &&
    repeatIsValid(s) &&
    s.entries.every(entryComplete)
  );
}

// What one Save sends, in order. Step 3 (the task itself) always runs.
export interface SavePlan {
  workspace: ReturnType<typeof entryInput>[] | null;
  checklist: ChecklistInput[] | null;
  patch: TaskPatch;
  rule: { value: Rule | null } | null;
  template: boolean;
}

export function savePlan(s: EditorState): SavePlan {
  const template = templateOffered(s) && s.applyToFuture;
  return {
    workspace: workspaceDirty(s) ? s.entries.map(entryInput) : null,
    checklist: checklistDirty(s.checklist, s.loadedChecklist) ? checklistInput(s.checklist) : null,
    patch: taskPatch(s.drafts),
    rule: repeatIsChanged(s) ? { value: ruleFromFields(s.repeat, anchorOf(s)) } : null,
    template,
  };
}

export interface SaveDeps {
  workspaceSave(entries: NonNullable<SavePlan["workspace"]>): Promise<WorkspaceItem[]>;
  checklistSave(items: ChecklistInput[]): Promise<ChecklistItem[]>;
  // The store's update: answers whether it worked; its error is read on failure.
  update(patch: TaskPatch): Promise<boolean>;
  updateError(): string | null;
  recurrenceSet(rule: Rule | null): Promise<Rule | null>;
  recurrenceUpdateTemplate(): Promise<unknown>;
  refresh(): Promise<void>;
}

// What the editor takes over from each step that succeeded.
export interface SaveEvents {
  workspaceSaved(items: WorkspaceItem[]): void;
  workspaceFailed(message: string): void;
  checklistSaved(items: ChecklistItem[]): void;
  checklistFailed(message: string): void;
  ruleSaved(rule: Rule | null): void;
  saveFailed(message: string): void;
}

export type ErrorText = (e: unknown) => string;

// Runs the plan; stops at the first failing step. Answers whether everything succeeded.
export async function runSave(plan: SavePlan, deps: SaveDeps, events: SaveEvents, text: ErrorText): Promise<boolean> {
  if (plan.workspace !== null) {
    try {
      events.workspaceSaved(await deps.workspaceSave(plan.workspace));
    } catch (e) {
      events.workspaceFailed(text(e));
      return false;
    }
  }
  if (plan.checklist !== null) {
    try {
      events.checklistSaved(await deps.checklistSave(plan.checklist));
    } catch (e) {
      events.checklistFailed(text(e));
      return false;
    }
  }
  if (!(await deps.update(plan.patch))) {
    events.saveFailed(deps.updateError() ?? "Could not save the task.");
    return false;
  }
  try {
    if (plan.rule !== null) events.ruleSaved(await deps.recurrenceSet(plan.rule.value));
    if (plan.template) await deps.recurrenceUpdateTemplate();
    if (plan.rule !== null || plan.template) await deps.refresh();
  } catch (e) {
    events.saveFailed(text(e));
    return false;
  }
  return true;
}
