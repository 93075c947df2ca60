// The focus bar's own rules: the height it reports and where a press moves the window.

export const MIN_BAR_HEIGHT = 72;

// Whole pixels, rounded up; 72 when the element could not be measured.
export function barHeight(measured: number | null | undefined): number {
  if (measured === null || measured === undefined || !Number.isFinite(measured) || measured <= 0) return MIN_BAR_HEIGHT;
  return Math.ceil(measured);
}

// Sends a height only when it differs from the last one sent.
export class HeightReporter {
  private last: number | null = null;

  constructor(private readonly send: (height: number) => void) {}

  report(measured: number | null | undefined): void {
    const h = barHeight(measured);
    if (h === this.last) return;
    this.last = h;
    this.send(h);
  }
}

// Controls keep their presses; anywhere else the primary button moves the window.
export const KEEPS_PRESS = "button, input, select, textarea, label, a";

export function startsWindowDrag(button: number, target: { closest(selector: string): unknown } | null): boolean {
  if (button !== 0 || target === null) return false;
  return target.closest(KEEPS_PRESS) === null;
}
