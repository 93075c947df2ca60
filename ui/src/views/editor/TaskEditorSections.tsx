// The parts of the task editor's form, top to bottom; the state is the editor's model.

import type { ReactNode } from "react";
import { ErrorText } from "../../components/ErrorText";
import { Select, type SelectOption } from "../../components/Select";
import { repeatedEntry, SAME_ITEM_TWICE } from "../../helpers/entries";
import { WorkspaceSection } from "../workspace/WorkspaceSection";
import { anchorOf, plannedValid, repeatIsValid, repeating, templateOffered, workspaceDirty, type Drafts } from "./editorModel";
import { RepeatFields } from "./RepeatFields";
import { repeatError } from "./repeatForm";
import type { TaskEditorModel } from "./useTaskEditor";

type SetDrafts = (change: Partial<Drafts>) => void;

// Title, project and day, notes.
export function TaskFields({ taskId, drafts, options, set }: { taskId: string; drafts: Drafts; options: SelectOption[]; set: SetDrafts }) {
  return (
    <>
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
          <span className="field-label" id={`day-${taskId}`}>
            Day
          </span>
          <span className="inline">
            <input
              type="date"
              className="grow"
              aria-labelledby={`day-${taskId}`}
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
    </>
  );
}

// The repeat fields with their error or loading line, and the offer to change future repeats.
export function RepeatSection({ model }: { model: TaskEditorModel }) {
  const { state, drafts, repeat, busy, set } = model;
  const repeatKnown = repeat.rule !== undefined;
  return (
    <>
      <RepeatFields
        fields={repeat.repeat}
        day={drafts.day}
        anchor={anchorOf(state)}
        disabled={busy || !repeatKnown}
        onChange={(fields, day) => {
          repeat.touch(fields);
          if (day !== undefined) set({ day });
        }}
      />
      {repeatKnown && !repeatIsValid(state) && (
        <p className="field-error" role="alert">
          {repeatError(drafts.day)}
        </p>
      )}
      {!repeatKnown && repeat.ruleError === null && (
        <p className="muted" role="status">
          Loading repeat rule…
        </p>
      )}
      <ErrorText error={repeat.ruleError} />
      {templateOffered(state) && (
        <label className="repeat-apply">
          <input
            type="checkbox"
            checked={repeat.applyToFuture}
            disabled={busy}
            onChange={(e) => repeat.setApplyToFuture(e.target.checked)}
          />
          <span>Apply changes to future repeats</span>
        </label>
      )}
    </>
  );
}

// Where to pick up, and the planned minutes.
export function PickupFields({ drafts, set }: { drafts: Drafts; set: SetDrafts }) {
  return (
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
        {!plannedValid(drafts.planned) && <span className="field-error">Enter a whole number of minutes, 1 or more.</span>}
      </label>
    </div>
  );
}

// The drafted project's items (read-only) and the task's own, then the errors of loading and saving.
export function EditorWorkspace({ model, projectName }: { model: TaskEditorModel; projectName: string | null }) {
  const { state, drafts, workspace, project, saveError } = model;
  const sectionItems = [...project.items, ...workspace.entries];
  const projectChanged = drafts.project !== state.initial.project;
  return (
    <>
      {workspace.loaded !== null && (
        <WorkspaceSection
          taskId={state.task.id}
          items={sectionItems}
          dirty={workspaceDirty(state) || projectChanged}
          onChange={(list) => workspace.set(list.filter((e) => !e.read_only))}
          projectName={projectName}
          onEditInProject={drafts.project !== "" ? model.actions.editInProject : undefined}
          refused={workspace.error === SAME_ITEM_TWICE ? repeatedEntry(sectionItems) : null}
        />
      )}
      {project.loading && (
        <p className="muted" role="status">
          Loading project workspace…
        </p>
      )}
      {project.error !== null && drafts.project !== "" && (
        <p className="error" role="alert">
          {project.error}
        </p>
      )}
      <ErrorText error={workspace.error} reveal />
      <ErrorText error={saveError} reveal />
    </>
  );
}

// The action row: Delete, Cancel and Save, or the delete or discard question in its place.
export function EditorActions({ model }: { model: TaskEditorModel }) {
  const { state, busy, saveable, confirm, setConfirm, actions } = model;
  if (confirm === "delete") {
    return repeating(state) ? (
      <ConfirmRow question="Delete this occurrence or stop repeating?">
        <p className="muted">
          Stop repeating removes future copies you haven’t edited or worked on. Your other tasks and history are kept.
        </p>
        <div className="confirm-buttons">
          <button type="button" autoFocus disabled={busy} onClick={() => setConfirm(null)}>
            Keep
          </button>
          <button type="button" className="danger" disabled={busy} onClick={() => void actions.remove()}>
            Delete this one
          </button>
          <button type="button" className="danger" disabled={busy} onClick={() => void actions.stopRepeating()}>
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
          <button type="button" className="danger" disabled={busy} onClick={() => void actions.remove()}>
            Delete
          </button>
        </div>
      </ConfirmRow>
    );
  }
  if (confirm === "discard") {
    return (
      <ConfirmRow question="Discard changes?">
        <div className="confirm-buttons">
          <button type="button" autoFocus onClick={actions.keepEditing}>
            Keep editing
          </button>
          <button type="button" className="danger" onClick={actions.discard}>
            Discard
          </button>
        </div>
      </ConfirmRow>
    );
  }
  return (
    <div className="dialog-actions">
      <button type="button" className="danger" disabled={busy} onClick={() => setConfirm("delete")}>
        Delete
      </button>
      <span className="spacer" />
      <button type="button" disabled={busy} onClick={actions.dismiss}>
        Cancel
      </button>
      <button type="submit" className="primary" disabled={!saveable}>
        {busy ? "Saving…" : "Save"}
      </button>
    </div>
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
