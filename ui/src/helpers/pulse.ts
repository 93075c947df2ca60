// The session dot pulses: full for one second of the session's clock, 35 % for the next,
// so it goes to 35 % and back every 2 s. It steps with the clock's own tick rather than
// on a timer or a CSS animation: every change of this page costs milliseconds of software
// painting, and a step drawn together with the clock's new digits costs no redraw of its
// own. Both windows show the same elapsed time, so their dots pulse together.
export function pulseLow(elapsedMs: number): boolean {
  return Math.floor(elapsedMs / 1000) % 2 === 1;
}

// The attribute the low step puts on the element the dot stands before (React leaves it
// alone); its rule sets the alpha the dot's colour takes (session.css). Not that alpha
// written to the element's own style: each such write left about 4 KB in the engine for
// good, about 30 MB an hour.
export const PULSE_LOW_ATTRIBUTE = "data-pulse-low";
