import { clockText } from "../../helpers/durations";

// The session clock: elapsed time, and the pomodoro's target after a slash.
export function SessionTimer({ elapsedMs, targetMs }: { elapsedMs: number; targetMs: number | null }) {
  return (
    <p className="session-clock clock" role="timer" aria-label="Session timer">
      {clockText(elapsedMs)}
      {targetMs !== null && <span className="clock-target"> / {clockText(targetMs)}</span>}
    </p>
  );
}
