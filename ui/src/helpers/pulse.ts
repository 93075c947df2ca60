import { useEffect, useRef } from "react";

// The session dot pulses: its opacity goes to 35 % and back every 2 s. The opacity is set
// twice a second from a timer, not by a CSS animation: while an animation runs, even a
// stepped one, the engine draws a frame at every display refresh, and every frame of this
// page costs milliseconds of software painting.
export const PULSE_PERIOD_MS = 2000;
export const PULSE_STEPS = 4;
const PULSE_LOW = 0.35;
const STEP_MS = PULSE_PERIOD_MS / PULSE_STEPS;

function stepAt(atMs: number): number {
  return ((Math.floor(atMs / STEP_MS) % PULSE_STEPS) + PULSE_STEPS) % PULSE_STEPS;
}

// The dot's opacity at a moment (epoch ms): 1 down to 0.35 and back up over each period,
// held for a step at a time. Taken from the clock, so both windows' dots pulse together.
export function pulseOpacity(atMs: number): number {
  const depth = 1 - Math.abs(1 - (2 * stepAt(atMs)) / PULSE_STEPS);
  return Math.round((1 - (1 - PULSE_LOW) * depth) * 1000) / 1000;
}

// Time from the moment to the start of the next step.
export function msToNextPulseStep(atMs: number): number {
  return STEP_MS - (((atMs % STEP_MS) + STEP_MS) % STEP_MS);
}

// While `active`, keeps the custom property "--pulse" of the element at the pulse's opacity.
export function usePulse<T extends HTMLElement>(active: boolean) {
  const ref = useRef<T>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el || !active) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const step = () => {
      const now = Date.now();
      el.style.setProperty("--pulse", String(pulseOpacity(now)));
      timer = setTimeout(step, msToNextPulseStep(now));
    };
    step();
    return () => {
      clearTimeout(timer);
      el.style.removeProperty("--pulse");
    };
  }, [active]);
  return ref;
}
