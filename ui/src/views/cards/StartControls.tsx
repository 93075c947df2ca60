import { useEffect, useRef, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { Task } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { Overlay } from "../../components/Overlay";
import { sessionStore } from "../../stores/sessionStore";
import { ErrorText } from "../../components/ErrorText";

// Start an open session or a pomodoro on a task: compact on cards, in full in calendar blocks.
export function StartControls({ task, compact, prefill }: { task: Task; compact?: boolean; prefill?: number }) {
  // Only whether a session may start, so the clock's ticks do not draw every card again.
  const sessionIdle = useStore(sessionStore, (s) => s.snapshot !== null && s.snapshot.state === "idle");
  const pending = useStore(sessionStore, (s) => s.pending);
  const [dialog, setDialog] = useState(false);
  const disabled = task.status !== "todo" || !sessionIdle || pending;
  const short = compact || prefill !== undefined;

  return (
    <div className={`start-buttons${compact ? " compact" : ""}`} data-task-control="">
      <button
        type="button"
        className="primary start-button"
        aria-label={`Start ${task.title}`}
        title={compact ? `Start ${task.title}` : undefined}
        disabled={disabled}
        onClick={() => void sessionStore.getState().start(task.id, "open")}
      >
        {short ? "▶ Start" : "Start"}
      </button>
      <button
        type="button"
        className={compact ? "icon-button pomodoro-button" : "pomodoro-button"}
        aria-label={`Start a pomodoro for ${task.title}`}
        title={compact ? `Start a pomodoro for ${task.title}` : undefined}
        disabled={disabled}
        onClick={() => {
          sessionStore.setState({ error: null });
          setDialog(true);
        }}
      >
        {compact ? <Icon name="clock" size={15} /> : "Pomodoro"}
      </button>
      {dialog && (
        <PomodoroDialog task={task} prefill={prefill} startDisabled={disabled} onClose={() => setDialog(false)} />
      )}
    </div>
  );
}

export function validPomodoroLength(text: string): boolean {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return false;
  const n = Number(t);
  return n >= 1 && n <= 180;
}

function PomodoroDialog({
  task,
  prefill,
  startDisabled,
  onClose,
}: {
  task: Task;
  prefill?: number;
  startDisabled: boolean;
  onClose: () => void;
}) {
  const pending = useStore(sessionStore, (s) => s.pending);
  const sessionError = useStore(sessionStore, (s) => s.error);
  const [length, setLength] = useState(prefill !== undefined ? String(prefill) : "25");
  const [loading, setLoading] = useState(prefill === undefined);
  const [loadError, setLoadError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);

  // The field is disabled while the setting loads, which autofocus cannot wait for.
  useEffect(() => {
    if (!loading) field.current?.focus();
  }, [loading]);

  useEffect(() => {
    if (prefill !== undefined) return;
    let live = true;
    api.settingsGet().then(
      (all) => {
        if (!live) return;
        const minutes = all["session.pomodoro_minutes"];
        if (typeof minutes === "number") setLength(String(minutes));
        setLoading(false);
      },
      (e) => {
        if (!live) return;
        setLoadError(errorText(e));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [prefill]);

  const valid = validPomodoroLength(length);
  const canStart = valid && !startDisabled && !loading && loadError === null;

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (!canStart) return;
    if (await sessionStore.getState().start(task.id, "pomodoro", Number(length.trim()))) onClose();
  }

  return (
    <Overlay
      label={`Start a pomodoro for ${task.title}`}
      onDismiss={() => {
        if (!sessionStore.getState().pending) onClose();
      }}
    >
      <form className="editor session-dialog" onSubmit={(e) => void submit(e)}>
        <h2>Start a pomodoro</h2>
        <p className="session-task-name">{task.title}</p>
        {task.next_step && (
          <p className="session-pickup">
            <span className="muted">Where to pick up:</span> {task.next_step}
          </p>
        )}
        <label className="field">
          <span className="field-label">Length in minutes</span>
          <input
            type="number"
            min={1}
            max={180}
            step={1}
            ref={field}
            value={length}
            disabled={loading}
            aria-invalid={!valid}
            onChange={(e) => setLength(e.target.value)}
          />
          {!valid && <span className="field-error">Enter a whole number from 1 to 180.</span>}
        </label>
        <ErrorText error={loadError} />
        <ErrorText error={sessionError} />
        <div className="dialog-actions">
          <button type="button" disabled={pending} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={!canStart}>
            Start pomodoro
          </button>
        </div>
      </form>
    </Overlay>
  );
}
