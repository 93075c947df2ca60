// The session dot pulses: full for one second of the session's clock, 35 % for the next,
// so it goes to 35 % and back every 2 s. It steps with the clock's own tick rather than
// on a timer or a CSS animation: every change of this page costs milliseconds of software
// painting, and a step drawn together with the clock's new digits costs no redraw of its
// own. Both windows show the same elapsed time, so their dots pulse together.
export const PULSE_LOW = 0.35;

export function pulseOpacity(elapsedMs: number): number {
  return Math.floor(elapsedMs / 1000) % 2 === 0 ? 1 : PULSE_LOW;
}

// The custom property the dot's colour takes its alpha from; none (full) when the dot
// does not pulse.
export const PULSE_PROPERTY = "--pulse";
