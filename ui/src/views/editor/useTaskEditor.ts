import { useEffect, useRef, useState, type FormEvent } from "react";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { ChecklistItem, Rule, Task, WorkspaceItem } from "../../bridge/types";
import { todayText } from "../../helpers/dates";
import { entryFromItem, type WorkspaceEntry } from "../../helpers/entries";
import { projectRoute } from "../../helpers/order";
import { tasksStore } from "../../stores/tasksStore";
import { weekBoardStore } from "../../stores/weekBoardStore";
import {
  canSave,
  checklistDrafts,
  editorDirty,
  initialDrafts,
  ownItems,
  runSave,
  savePlan,
  type ChecklistDraft,
  type Drafts,
  type EditorState,
} from "./editorModel";
import { fieldsFromRule, type RepeatFields as Fields } from "./repeatForm";

export type Confirm = null | "delete" | "discard";

const readOnlyEntry = (item: WorkspaceItem) => entryFromItem({ ...item, read_only: true });
const ownEntries = (items: readonly WorkspaceItem[]) => ownItems(items).map(entryFromItem);

// Whether the editor is still open: answers that come after it closed are dropped.
function useLive() {
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  return live;
}

type Live = ReturnType<typeof useLive>;

// The task's checklist and own workspace, loaded once when the editor opens.
function useTaskLists(taskId: string, live: Live) {
  const [loadedChecklist, setLoadedChecklist] = useState<ChecklistItem[] | null>(null);
  const [checklist, setChecklist] = useState<ChecklistDraft[]>([]);
  const [checklistError, setChecklistError] = useState<string | null>(null);
  const [workspace, setWorkspace] = useState<WorkspaceItem[] | null>(null);
  const [entries, setEntries] = useState<WorkspaceEntry[]>([]);
  const [workspaceError, setWorkspaceError] = useState<string | null>(null);

  useEffect(() => {
    api.taskChecklist(taskId).then(
      (items) => {
        if (!live.current) return;
        setLoadedChecklist(items);
        setChecklist(checklistDrafts(items));
      },
      (e) => live.current && setChecklistError(errorText(e)),
    );
    api.workspaceGet(taskId).then(
      (items) => {
        if (!live.current) return;
        setWorkspace(items);
        setEntries(ownEntries(items));
      },
      (e) => live.current && setWorkspaceError(errorText(e)),
    );
  }, [taskId, live]);

  const checklistSaved = (items: ChecklistItem[]) => {
    setLoadedChecklist(items);
    setChecklist(checklistDrafts(items));
    setChecklistError(null);
  };
  const workspaceSaved = (items: WorkspaceItem[]) => {
    setWorkspace(items);
    setEntries(ownEntries(items));
    setWorkspaceError(null);
  };

  return {
    checklist: { loaded: loadedChecklist, drafts: checklist, error: checklistError, set: setChecklist, saved: checklistSaved, failed: setChecklistError },
    workspace: { loaded: workspace, entries, error: workspaceError, set: setEntries, saved: workspaceSaved, failed: setWorkspaceError },
  };
}

// The repeat rule, again whenever the task's stored day changes; the fields follow it
// until the user touches them.
function useRepeatRule(task: Task, initialDay: string, live: Live) {
  const [rule, setRule] = useState<Rule | null | undefined>(undefined);
  const [hadRule, setHadRule] = useState(false);
  const [ruleError, setRuleError] = useState<string | null>(null);
  const [repeat, setRepeat] = useState<Fields>(() => fieldsFromRule(null, initialDay, todayText()));
  const repeatTouched = useRef(false);
  const [applyToFuture, setApplyToFuture] = useState(false);

  const firstRule = useRef(true);
  useEffect(() => {
    let current = true;
    setRuleError(null);
    api.recurrenceGet(task.id).then(
      (r) => {
        if (!current || !live.current) return;
        setRule(r);
        if (firstRule.current) {
          firstRule.current = false;
          setHadRule(r !== null);
        }
        if (!repeatTouched.current) setRepeat(fieldsFromRule(r, initialDay, todayText()));
      },
      (e) => current && live.current && setRuleError(errorText(e)),
    );
    return () => {
      current = false;
    };
  }, [task.id, task.scheduled_date, initialDay, live]);

  const touch = (fields: Fields) => {
    repeatTouched.current = true;
    setRepeat(fields);
  };

  return { rule, setRule, hadRule, ruleError, repeat, touch, applyToFuture, setApplyToFuture };
}

// The drafted project's items, read-only, every time the project draft changes.
function useProjectWorkspace(projectId: string, live: Live) {
  const [items, setItems] = useState<WorkspaceEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setError(null);
    if (projectId === "") {
      setItems([]);
      setLoading(false);
      return;
    }
    let current = true;
    setLoading(true);
    api.projectWorkspaceGet(projectId).then(
      (list) => {
        if (!current || !live.current) return;
        setItems(list.map(readOnlyEntry));
        setLoading(false);
      },
      (e) => {
        if (!current || !live.current) return;
        setItems([]);
        setError(errorText(e));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [projectId, live]);

  return { items, loading, error };
}

// One task's editor: everything is a draft until Save.
export function useTaskEditor(task: Task, onClose: () => void, navigate: (view: string) => void) {
  const [initial] = useState(() => initialDrafts(task));
  const [drafts, setDrafts] = useState<Drafts>(initial);
  const live = useLive();
  const { checklist, workspace } = useTaskLists(task.id, live);
  const repeat = useRepeatRule(task, initial.day, live);
  const project = useProjectWorkspace(drafts.project, live);

  const [busy, setBusy] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const goToProject = useRef(false);

  const state: EditorState = {
    task,
    initial,
    drafts,
    entries: workspace.entries,
    workspace: workspace.loaded,
    checklist: checklist.drafts,
    loadedChecklist: checklist.loaded,
    rule: repeat.rule,
    hadRule: repeat.hadRule,
    repeat: repeat.repeat,
    applyToFuture: repeat.applyToFuture,
    projectWorkspaceLoading: project.loading,
    busy,
  };
  const dirty = editorDirty(state);
  const saveable = canSave(state);

  const set = (change: Partial<Drafts>) => setDrafts((d) => ({ ...d, ...change }));

  function dismiss() {
    if (busy) return;
    goToProject.current = false;
    if (confirm !== null) setConfirm(null);
    else if (dirty) setConfirm("discard");
    else onClose();
  }

  function openProject() {
    if (drafts.project === "") return;
    onClose();
    navigate(projectRoute(drafts.project));
  }

  function editInProject() {
    if (drafts.project === "") return;
    if (dirty) {
      goToProject.current = true;
      setConfirm("discard");
    } else {
      openProject();
    }
  }

  function keepEditing() {
    goToProject.current = false;
    setConfirm(null);
  }

  function discard() {
    if (goToProject.current && drafts.project !== "") openProject();
    else onClose();
  }

  async function save(e?: FormEvent) {
    e?.preventDefault();
    if (e && e.target !== e.currentTarget) return;
    if (!saveable) return;
    setBusy(true);
    setSaveError(null);
    const plan = savePlan(state);
    const ok = await runSave(
      plan,
      {
        workspaceSave: (list) => api.workspaceSave(task.id, list),
        checklistSave: (items) => api.taskChecklistSave(task.id, items),
        update: (patch) => tasksStore.getState().update(task.id, patch),
        updateError: () => tasksStore.getState().error,
        recurrenceSet: (r) => api.recurrenceSet(task.id, r),
        recurrenceUpdateTemplate: () => api.recurrenceUpdateTemplate(task.id),
        refresh: async () => {
          await tasksStore.getState().refresh();
          await weekBoardStore.getState().refresh();
        },
      },
      {
        workspaceSaved: workspace.saved,
        workspaceFailed: workspace.failed,
        checklistSaved: checklist.saved,
        checklistFailed: checklist.failed,
        ruleSaved: repeat.setRule,
        saveFailed: setSaveError,
      },
      errorText,
    );
    if (!live.current) return;
    setBusy(false);
    if (ok) onClose();
  }

  async function remove() {
    if (busy) return;
    setBusy(true);
    const ok = await tasksStore.getState().remove(task.id);
    if (!live.current) return;
    setBusy(false);
    if (ok) onClose();
    else setConfirm(null);
  }

  async function stopRepeating() {
    if (busy) return;
    setBusy(true);
    try {
      await api.recurrenceSet(task.id, null);
      await tasksStore.getState().refresh();
      await weekBoardStore.getState().refresh();
      if (live.current) onClose();
    } catch (e) {
      if (live.current) {
        setSaveError(errorText(e));
        setConfirm(null);
      }
    } finally {
      if (live.current) setBusy(false);
    }
  }

  return {
    state,
    drafts,
    set,
    checklist,
    workspace,
    repeat,
    project,
    busy,
    saveable,
    saveError,
    confirm,
    setConfirm,
    actions: { dismiss, editInProject, keepEditing, discard, save, remove, stopRepeating },
  };
}

export type TaskEditorModel = ReturnType<typeof useTaskEditor>;
