import type { Task } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";

// Stands in for the task editor: names the task and closes.
export function TaskEditor({
  task,
  onClose,
}: {
  task: Task;
  onClose: () => void;
  navigate: (view: string) => void;
}) {
  return (
    <Overlay label={task.title} onDismiss={onClose}>
      <div className="editor task-editor">
        <h2>{task.title}</h2>
        <p className="muted">Editing the title, project, day, notes, checklist, repeat rule and workspace of a task comes here.</p>
        <div className="dialog-actions">
          <button type="button" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </Overlay>
  );
}
