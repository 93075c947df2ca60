import { useStore } from "zustand";
import type { LaunchRecord } from "../../bridge/types";
import { sessionStore } from "../../stores/sessionStore";

// Stands in for the session panel: the open session's task and any session failure.
export function SessionPanel() {
  const snapshot = useStore(sessionStore, (s) => s.snapshot);
  const error = useStore(sessionStore, (s) => s.error);
  return (
    <>
      {snapshot !== null && snapshot.state !== "idle" && (
        <section className="session-panel" aria-label="Current session">
          <p className="session-caption muted">Working on</p>
          <p className="session-task">{snapshot.task_title ?? "Current task"}</p>
        </section>
      )}
      {error !== null && (
        <p role="alert" className="error session-error">
          {error}
        </p>
      )}
    </>
  );
}

// Stands in for the update notice.
export function UpdateNotice() {
  return null;
}

// Stands in for the quit dialog of a quit request.
export function QuitDialog(_: { sessionId: string }) {
  return null;
}

// Stands in for the launch choices: lists the held items; Done opens none of them.
export function LaunchChoices({
  record,
  busy,
  error,
  onDone,
}: {
  record: LaunchRecord;
  busy: boolean;
  error: string | null;
  onDone: (openItemIds: string[]) => void;
}) {
  return (
    <section className="launch-choices" aria-label="Can't tell if these are open">
      <p>Can’t tell if these are open:</p>
      <ul>
        {record.pending.map((p) => (
          <li key={p.item_id}>{p.label}</li>
        ))}
      </ul>
      {error !== null && (
        <p role="alert" className="error">
          {error}
        </p>
      )}
      <div className="dialog-actions">
        <button type="button" className="primary" disabled={busy} onClick={() => onDone([])}>
          {busy ? "Opening…" : "Done"}
        </button>
      </div>
    </section>
  );
}
