import { useRef, type ReactNode } from "react";
import { useStore } from "zustand";
import { clockText } from "../../helpers/durations";
import { PULSE_LOW_ATTRIBUTE, pulseLow } from "../../helpers/pulse";
import { sessionStore } from "../../stores/sessionStore";
import { setText, useDrawnEachTick } from "./sessionClock";

// The session clock: elapsed time, and the pomodoro's target after a slash.
// The elapsed time takes the size of its digits' face (every digit a zero; the digits are
// tabular, so the face is exactly as wide) and draws its text in a box of that size that
// keeps its own layout: a tick then lays out and repaints only the clock's own pixels,
// not the window around it. The digits are drawn from the ticks directly, and only there:
// React leaves that span's content alone.
export function SessionTimer() {
  const targetMs = useStore(sessionStore, (s) => s.snapshot?.target_ms ?? null);
  const face = useRef<HTMLSpanElement>(null);
  const digits = useRef<HTMLSpanElement>(null);
  useDrawnEachTick((ms) => {
    const text = clockText(ms);
    const shape = clockFace(text);
    if (face.current && face.current.dataset.face !== shape) face.current.dataset.face = shape;
    setText(digits.current, text);
  }, []);
  const elapsed = clockText(sessionStore.getState().snapshot?.elapsed_ms ?? 0);
  return (
    <p className="session-clock clock" role="timer" aria-label="Session timer">
      <span ref={face} className="clock-elapsed" data-face={clockFace(elapsed)}>
        <span ref={digits} className="clock-digits" />
      </span>
      {targetMs !== null && <span className="clock-target"> / {clockText(targetMs)}</span>}
    </p>
  );
}

// The state text the session dot stands before; while it pulses, the dot steps with the
// clock's seconds, drawn from the ticks directly.
export function DotText({
  tag: Tag,
  className,
  pulses,
  children,
}: {
  tag: "p" | "span";
  className: string;
  pulses: boolean;
  children: ReactNode;
}) {
  const el = useRef<HTMLElement | null>(null);
  useDrawnEachTick(
    (ms) => {
      el.current?.toggleAttribute(PULSE_LOW_ATTRIBUTE, pulses && pulseLow(ms));
    },
    [pulses],
  );
  return (
    <Tag
      ref={(node: HTMLElement | null) => {
        el.current = node;
      }}
      className={className}
    >
      {children}
    </Tag>
  );
}

export function clockFace(text: string): string {
  return text.replace(/[0-9]/g, "0");
}
