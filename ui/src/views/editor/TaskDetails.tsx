import type { ChecklistItem, Project, Rule, Task, WorkspaceItem } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import { entryFromItem, entryName } from "../../helpers/entries";
import { repeatRuleText } from "../../helpers/repeat";
import { ChecklistView } from "./ChecklistEditor";
import { SessionHistory } from "./SessionHistory";

// A task that is done or cleared: what it was, read only.
export function TaskDetails({
  task,
  project,
  checklist,
  checklistError,
  rule,
  ruleError,
  workspace,
  workspaceError,
  onOpenSession,
  onClose,
}: {
  task: Task;
  project: Project | undefined;
  checklist: ChecklistItem[] | null;
  checklistError: string | null;
  rule: Rule | null | undefined;
  ruleError: string | null;
  workspace: WorkspaceItem[] | null;
  workspaceError: string | null;
  onOpenSession: (sessionId: string) => void;
  onClose: () => void;
}) {
  const projectText = project
    ? `Project: ${project.name}${project.status === "archived" ? " (archived project)" : ""}`
    : task.project_id === null
      ? "No project"
      : "Project: …";
  return (
    <Overlay label="Task details" onDismiss={onClose}>
      <div className="editor task-editor task-details">
        <h2>{task.title}</h2>
        <div className="task-facts">
          <p>{projectText}</p>
          {task.scheduled_date && <p>Day: {task.scheduled_date}</p>}
          {task.planned_minutes !== null && <p>Planned minutes: {task.planned_minutes}</p>}
        </div>
        {task.notes && (
          <section className="detail-block">
            <h3 className="section-label">Notes</h3>
            <p className="pre-wrap">{task.notes}</p>
          </section>
        )}
        <ChecklistView items={checklist} loading={checklist === null} error={checklistError} />
        {rule && (
          <section className="detail-block">
            <h3 className="section-label">Repeat</h3>
            <p>{repeatRuleText(rule)}</p>
          </section>
        )}
        {ruleError !== null && (
          <p role="alert" className="error">
            {ruleError}
          </p>
        )}
        {task.next_step && (
          <section className="detail-block">
            <h3 className="section-label">Where to pick up</h3>
            <p>{task.next_step}</p>
          </section>
        )}
        <section className="detail-block">
          <h3 className="section-label">Workspace</h3>
          {workspaceError !== null ? (
            <p role="alert" className="error">
              {workspaceError}
            </p>
          ) : workspace === null ? (
            <p className="muted" role="status">
              Loading…
            </p>
          ) : workspace.length === 0 ? (
            <p className="muted">Nothing here yet.</p>
          ) : (
            <ul className="detail-items">
              {workspace.map((item) => (
                <li key={`${item.read_only ? "p" : "t"}:${item.id}`}>{entryName(entryFromItem(item))}</li>
              ))}
            </ul>
          )}
        </section>
        <SessionHistory taskId={task.id} onOpen={onOpenSession} />
        <div className="dialog-actions">
          <span className="spacer" />
          <button type="button" autoFocus onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </Overlay>
  );
}
