import { useStore } from "zustand";
import { Icon } from "../../components/Icon";
import { launchSummary } from "../../helpers/launch";
import { sessionStore } from "../../stores/sessionStore";
import { HandoffDialog } from "./HandoffDialog";
import { useSnapshotBesidesClock } from "./sessionClock";
import { DotText, SessionTimer } from "./SessionTimer";
import { dotPulses, panelCaption, showsPomodoroPrompt } from "./sessionView";

// The open session above every view of the main window.
export function SessionPanel() {
  const snapshot = useSnapshotBesidesClock();
  const pending = useStore(sessionStore, (s) => s.pending);
  const error = useStore(sessionStore, (s) => s.error);
  const launchResults = useStore(sessionStore, (s) => s.launchResults);
  const handoffSessionId = useStore(sessionStore, (s) => s.handoffSessionId);

  if (snapshot === null || snapshot.state === "idle") {
    return error !== null ? (
      <p role="alert" className="error session-error">
        {error}
      </p>
    ) : null;
  }

  const { pause, resume, requestStop, keepGoing } = sessionStore.getState();
  const paused = snapshot.state === "paused";
  const title = snapshot.task_title ?? "Current task";
  const handoff = handoffSessionId !== null && handoffSessionId === snapshot.session_id;

  return (
    <section className={`session-panel ${snapshot.state}`} aria-label="Current session">
      <div className="session-main">
        <div className="session-what">
          <DotText tag="p" className="session-caption" pulses={dotPulses(snapshot.state)}>
            {panelCaption(snapshot.state)}
          </DotText>
          <p className="session-title truncate" title={title}>
            {title}
          </p>
        </div>
        <SessionTimer />
        <div className="session-actions">
          <button type="button" disabled={pending} onClick={() => void (paused ? resume() : pause())}>
            {paused ? "Resume" : "Pause"}
          </button>
          <button type="button" className="danger" disabled={pending} onClick={() => void requestStop()}>
            Stop
          </button>
        </div>
      </div>
      {launchResults.length > 0 && (
        <p role="status" className="session-launch muted">
          <Icon name="app" size={14} />
          <span className="truncate" title={launchSummary(launchResults)}>
            {launchSummary(launchResults)}
          </span>
        </p>
      )}
      {showsPomodoroPrompt(snapshot) && (
        <div role="status" className="session-prompt">
          <span className="session-prompt-text">
            <Icon name="clock" size={15} />
            Pomodoro target reached.
          </span>
          <span className="session-prompt-actions">
            <button type="button" className="primary" disabled={pending || paused} onClick={() => void pause()}>
              Take a break
            </button>
            <button type="button" disabled={pending} onClick={() => void keepGoing()}>
              Keep going
            </button>
            <button type="button" disabled={pending} onClick={() => void requestStop()}>
              Stop
            </button>
          </span>
        </div>
      )}
      {error !== null && !handoff && (
        <p role="alert" className="error">
          {error}
        </p>
      )}
      {handoff && (
        <HandoffDialog
          key={snapshot.session_id}
          taskTitle={title}
          nextStep={snapshot.task_next_step}
          onClose={() => void sessionStore.getState().dismissHandoff()}
        />
      )}
    </section>
  );
}
