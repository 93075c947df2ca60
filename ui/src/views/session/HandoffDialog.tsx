import { useState, type FormEvent } from "react";
import { useStore } from "zustand";
import type { StopOutcome } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import { trimOrNull } from "../../helpers/text";
import { sessionStore } from "../../stores/sessionStore";

const OUTCOMES: [StopOutcome, string][] = [
  ["paused", " Not done yet"],
  ["done", " Done"],
];

// Stopping a session: where to pick up next time, and whether the task is done.
export function HandoffDialog({
  taskTitle,
  nextStep,
  onClose,
}: {
  taskTitle: string;
  nextStep: string | null;
  onClose: () => void;
}) {
  const pending = useStore(sessionStore, (s) => s.pending);
  const error = useStore(sessionStore, (s) => s.error);
  const [note, setNote] = useState(nextStep ?? "");
  const [outcome, setOutcome] = useState<StopOutcome>("paused");

  function submit(e: FormEvent) {
    e.preventDefault();
    // A stop that succeeds ends the session, and the idle snapshot closes the dialog.
    void sessionStore.getState().stop(outcome, trimOrNull(note));
  }

  return (
    <Overlay
      label="Stop session"
      onDismiss={() => {
        if (!sessionStore.getState().pending) onClose();
      }}
    >
      <form className="editor session-dialog handoff-dialog" onSubmit={submit}>
        <h2>Stop session</h2>
        <p className="session-task-name">{taskTitle}</p>
        <label className="field">
          <span className="field-label">
            Where to pick up <span className="field-hint">Optional</span>
          </span>
          <textarea
            rows={3}
            autoFocus
            placeholder="The next small step"
            value={note}
            disabled={pending}
            onChange={(e) => setNote(e.target.value)}
          />
        </label>
        <fieldset className="field outcome-field" disabled={pending}>
          <legend className="field-label">How did it go?</legend>
          <div className="segmented outcome-choices">
            {OUTCOMES.map(([value, text]) => (
              <label key={value} className={outcome === value ? "selected" : undefined}>
                <input
                  type="radio"
                  name="outcome"
                  value={value}
                  checked={outcome === value}
                  onChange={() => setOutcome(value)}
                />
                {text}
              </label>
            ))}
          </div>
        </fieldset>
        {error !== null && (
          <p role="alert" className="error">
            {error}
          </p>
        )}
        <div className="dialog-actions">
          <button type="button" disabled={pending} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={pending}>
            {pending ? "Stopping…" : "Stop session"}
          </button>
        </div>
      </form>
    </Overlay>
  );
}
