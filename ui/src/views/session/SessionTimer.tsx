import { clockText } from "../../helpers/durations";

// The session clock: elapsed time, and the pomodoro's target after a slash.
// The elapsed time takes the size of its digits' face (every digit a zero; the digits are
// tabular, so the face is exactly as wide) and draws its text in a box of that size that
// keeps its own layout: a tick then lays out and repaints only the clock's own pixels,
// not the window around it.
export function SessionTimer({ elapsedMs, targetMs }: { elapsedMs: number; targetMs: number | null }) {
  const elapsed = clockText(elapsedMs);
  return (
    <p className="session-clock clock" role="timer" aria-label="Session timer">
      <span className="clock-elapsed" data-face={clockFace(elapsed)}>
        <span className="clock-digits">{elapsed}</span>
      </span>
      {targetMs !== null && <span className="clock-target"> / {clockText(targetMs)}</span>}
    </p>
  );
}

export function clockFace(text: string): string {
  return text.replace(/[0-9]/g, "0");
}
