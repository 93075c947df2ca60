import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { ChecklistItem, Project, Rule, Task, WorkspaceItem } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import { Select, type SelectOption } from "../../components/Select";
import { todayText } from "../../helpers/dates";
import { entryFromItem, repeatedEntry, SAME_ITEM_TWICE, type WorkspaceEntry } from "../../helpers/entries";
import { byOrder, projectRoute } from "../../helpers/order";
import { projectsStore } from "../../stores/projectsStore";
import { tasksStore } from "../../stores/tasksStore";
import { weekBoardStore } from "../../stores/weekBoardStore";
import { SessionDetailDialog } from "../stats/SessionDetailDialog";
import { WorkspaceSection } from "../workspace/WorkspaceSection";
import { ChecklistEditor } from "./ChecklistEditor";
import {
  anchorOf,
  canSave,
  checklistDrafts,
  editorDirty,
  initialDrafts,
  ownItems,
  plannedValid,
  repeatIsValid,
  repeating,
  runSave,
  savePlan,
  templateOffered,
  workspaceDirty,
  type ChecklistDraft,
  type Drafts,
  type EditorState,
} from "./editorModel";
import { RepeatFields } from "./RepeatFields";
import { fieldsFromRule, repeatError, type RepeatFields as Fields } from "./repeatForm";
import { SessionHistory } from "./SessionHistory";
import { TaskDetails } from "./TaskDetails";
import { ErrorText } from "../../components/ErrorText";

type Confirm = null | "delete" | "discard";

const readOnlyEntry = (item: WorkspaceItem) => entryFromItem({ ...item, read_only: true });
const ownEntries = (items: readonly WorkspaceItem[]) => ownItems(items).map(entryFromItem);

export function projectOptions(projects: readonly Project[], drafted: string): SelectOption[] {
  const shown = projects.filter((p) => p.status === "active" || p.id === drafted).sort(byOrder);
  return [
    { value: "", label: "No project", color: "no-project" },
    ...shown.map((p) => ({
      value: p.id,
      label: p.status === "archived" ? `${p.name} (archived project)` : p.name,
      color: p.color,
    })),
  ];
}

// One task's editor: everything is a draft until Save.
export function TaskEditor({ task, onClose, navigate }: { task: Task; onClose: () => void; navigate: (view: string) => void }) {
  const projects = useStore(projectsStore, (s) => s.projects);
  const [initial] = useState(() => initialDrafts(task));
  const [drafts, setDrafts] = useState<Drafts>(initial);

  const [workspace, setWorkspace] = useState<WorkspaceItem[] | null>(null);
  const [entries, setEntries] = useState<WorkspaceEntry[]>([]);
  const [workspaceError, setWorkspaceError] = useState<string | null>(null);
  const [projectItems, setProjectItems] = useState<WorkspaceEntry[]>([]);
  const [projectLoading, setProjectLoading] = useState(false);
  const [projectError, setProjectError] = useState<string | null>(null);

  const [loadedChecklist, setLoadedChecklist] = useState<ChecklistItem[] | null>(null);
  const [checklist, setChecklist] = useState<ChecklistDraft[]>([]);
  const [checklistError, setChecklistError] = useState<string | null>(null);

  const [rule, setRule] = useState<Rule | null | undefined>(undefined);
  const [hadRule, setHadRule] = useState(false);
  const [ruleError, setRuleError] = useState<string | null>(null);
  const [repeat, setRepeat] = useState<Fields>(() => fieldsFromRule(null, initial.day, todayText()));
  const repeatTouched = useRef(false);
  const [applyToFuture, setApplyToFuture] = useState(false);

  const [busy, setBusy] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const goToProject = useRef(false);
  const [session, setSession] = useState<string | null>(null);

  // Answers that come after the editor closed are dropped.
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    api.taskChecklist(task.id).then(
      (items) => {
        if (!live.current) return;
        setLoadedChecklist(items);
        setChecklist(checklistDrafts(items));
      },
      (e) => live.current && setChecklistError(errorText(e)),
    );
    api.workspaceGet(task.id).then(
      (items) => {
        if (!live.current) return;
        setWorkspace(items);
        setEntries(ownEntries(items));
      },
      (e) => live.current && setWorkspaceError(errorText(e)),
    );
  }, [task.id]);

  // The rule, again whenever the task's stored day changes.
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
        if (!repeatTouched.current) setRepeat(fieldsFromRule(r, initial.day, todayText()));
      },
      (e) => current && live.current && setRuleError(errorText(e)),
    );
    return () => {
      current = false;
    };
  }, [task.id, task.scheduled_date, initial.day]);

  // The drafted project's items, every time the project draft changes.
  useEffect(() => {
    setProjectError(null);
    if (drafts.project === "") {
      setProjectItems([]);
      setProjectLoading(false);
      return;
    }
    let current = true;
    setProjectLoading(true);
    api.projectWorkspaceGet(drafts.project).then(
      (items) => {
        if (!current || !live.current) return;
        setProjectItems(items.map(readOnlyEntry));
        setProjectLoading(false);
      },
      (e) => {
        if (!current || !live.current) return;
        setProjectItems([]);
        setProjectError(errorText(e));
        setProjectLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [drafts.project]);

  const state: EditorState = {
    task,
    initial,
    drafts,
    entries,
    workspace,
    checklist,
    loadedChecklist,
    rule,
    hadRule,
    repeat,
    applyToFuture,
    projectWorkspaceLoading: projectLoading,
    busy,
  };
  const dirty = editorDirty(state);
  const saveable = canSave(state);
  const anchor = anchorOf(state);
  const project = projects.find((p) => p.id === drafts.project);
  const options = useMemo(() => projectOptions(projects, drafts.project), [projects, drafts.project]);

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
        workspaceSaved: (items) => {
          setWorkspace(items);
          setEntries(ownEntries(items));
          setWorkspaceError(null);
        },
        workspaceFailed: setWorkspaceError,
        checklistSaved: (items) => {
          setLoadedChecklist(items);
          setChecklist(checklistDrafts(items));
          setChecklistError(null);
        },
        checklistFailed: setChecklistError,
        ruleSaved: setRule,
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

  if (session !== null) return <SessionDetailDialog sessionId={session} onClose={() => setSession(null)} />;

  if (task.status !== "todo") {
    return (
      <TaskDetails
        task={task}
        project={projects.find((p) => p.id === task.project_id)}
        checklist={loadedChecklist}
        checklistError={checklistError}
        rule={rule}
        ruleError={ruleError}
        workspace={workspace}
        workspaceError={workspaceError}
        onOpenSession={setSession}
        onClose={onClose}
      />
    );
  }

  const sectionItems = [...projectItems, ...entries];
  const repeatKnown = rule !== undefined;
  const projectChanged = drafts.project !== initial.project;

  return (
    <Overlay label="Edit task" onDismiss={dismiss}>
      <form className="editor task-editor" onSubmit={(e) => void save(e)}>
        <h2>Edit task</h2>
        <label className="field">
          <span className="field-label">Title</span>
          <input type="text" className="title-field" autoFocus value={drafts.title} onChange={(e) => set({ title: e.target.value })} />
        </label>

        <div className="two-cols project-day-fields">
          <div className="field">
            <span className="field-label">Project</span>
            <Select ariaLabel="Project" value={drafts.project} options={options} onChange={(v) => set({ project: v })} />
          </div>
          <div className="field">
            <span className="field-label" id={`day-${task.id}`}>
              Day
            </span>
            <span className="inline">
              <input
                type="date"
                className="grow"
                aria-labelledby={`day-${task.id}`}
                value={drafts.day}
                onChange={(e) => set({ day: e.target.value })}
              />
              <button type="button" disabled={drafts.day === ""} onClick={() => set({ day: "" })}>
                Clear day
              </button>
            </span>
          </div>
        </div>

        <label className="field">
          <span className="field-label">Notes</span>
          <textarea rows={2} value={drafts.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>

        <ChecklistEditor
          items={checklist}
          loading={loadedChecklist === null}
          error={checklistError}
          busy={busy}
          onChange={setChecklist}
        />

        <RepeatFields
          fields={repeat}
          day={drafts.day}
          anchor={anchor}
          disabled={busy || !repeatKnown}
          onChange={(fields, day) => {
            repeatTouched.current = true;
            setRepeat(fields);
            if (day !== undefined) set({ day });
          }}
        />
        {repeatKnown && !repeatIsValid(state) && (
          <p className="field-error" role="alert">
            {repeatError(drafts.day)}
          </p>
        )}
        {!repeatKnown && ruleError === null && (
          <p className="muted" role="status">
            Loading repeat rule…
          </p>
        )}
        <ErrorText error={ruleError} />
        {templateOffered(state) && (
          <label className="repeat-apply">
            <input
              type="checkbox"
              checked={applyToFuture}
              disabled={busy}
              onChange={(e) => setApplyToFuture(e.target.checked)}
            />
            <span>Apply changes to future repeats</span>
          </label>
        )}

        <div className="two-cols">
          <label className="field">
            <span className="field-label">Where to pick up</span>
            <input
              type="text"
              placeholder="The tiny first step"
              value={drafts.nextStep}
              onChange={(e) => set({ nextStep: e.target.value })}
            />
          </label>
          <label className="field">
            <span className="field-label">Planned minutes</span>
            <input
              type="number"
              min={1}
              step={1}
              value={drafts.planned}
              aria-invalid={!plannedValid(drafts.planned)}
              onChange={(e) => set({ planned: e.target.value })}
            />
            {!plannedValid(drafts.planned) && (
              <span className="field-error">Enter a whole number of minutes, 1 or more.</span>
            )}
          </label>
        </div>

        {workspace !== null && (
          <WorkspaceSection
            taskId={task.id}
            items={sectionItems}
            dirty={workspaceDirty(state) || projectChanged}
            onChange={(list) => setEntries(list.filter((e) => !e.read_only))}
            projectName={project?.name ?? null}
            onEditInProject={drafts.project !== "" ? editInProject : undefined}
            refused={workspaceError === SAME_ITEM_TWICE ? repeatedEntry(sectionItems) : null}
          />
        )}
        {projectLoading && (
          <p className="muted" role="status">
            Loading project workspace…
          </p>
        )}
        {projectError !== null && drafts.project !== "" && (
          <p className="error" role="alert">
            {projectError}
          </p>
        )}
        <ErrorText error={workspaceError} reveal />
        <ErrorText error={saveError} reveal />

        <SessionHistory taskId={task.id} onOpen={setSession} />

        {confirm === null && (
          <div className="dialog-actions">
            <button type="button" className="danger" disabled={busy} onClick={() => setConfirm("delete")}>
              Delete
            </button>
            <span className="spacer" />
            <button type="button" disabled={busy} onClick={dismiss}>
              Cancel
            </button>
            <button type="submit" className="primary" disabled={!saveable}>
              {busy ? "Saving…" : "Save"}
            </button>
          </div>
        )}
        {confirm === "delete" &&
          (repeating(state) ? (
            <ConfirmRow question="Delete this occurrence or stop repeating?">
              <p className="muted">
                Stop repeating removes future copies you haven’t edited or worked on. Your other tasks and history are kept.
              </p>
              <div className="confirm-buttons">
                <button type="button" autoFocus disabled={busy} onClick={() => setConfirm(null)}>
                  Keep
                </button>
                <button type="button" className="danger" disabled={busy} onClick={() => void remove()}>
                  Delete this one
                </button>
                <button type="button" className="danger" disabled={busy} onClick={() => void stopRepeating()}>
                  Stop repeating
                </button>
              </div>
            </ConfirmRow>
          ) : (
            <ConfirmRow question="Delete this task and its session history?">
              <div className="confirm-buttons">
                <button type="button" autoFocus disabled={busy} onClick={() => setConfirm(null)}>
                  Keep
                </button>
                <button type="button" className="danger" disabled={busy} onClick={() => void remove()}>
                  Delete
                </button>
              </div>
            </ConfirmRow>
          ))}
        {confirm === "discard" && (
          <ConfirmRow question="Discard changes?">
            <div className="confirm-buttons">
              <button
                type="button"
                autoFocus
                onClick={() => {
                  goToProject.current = false;
                  setConfirm(null);
                }}
              >
                Keep editing
              </button>
              <button
                type="button"
                className="danger"
                onClick={() => (goToProject.current && drafts.project !== "" ? openProject() : onClose())}
              >
                Discard
              </button>
            </div>
          </ConfirmRow>
        )}
      </form>
    </Overlay>
  );
}

function ConfirmRow({ question, children }: { question: string; children: ReactNode }) {
  return (
    <div className="dialog-actions confirm-row" role="alertdialog" aria-label={question}>
      <div className="confirm-text">
        <b>{question}</b>
        {children}
      </div>
    </div>
  );
}
