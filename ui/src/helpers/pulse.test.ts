import { describe, expect, it } from "vitest";
import { msToNextPulseStep, PULSE_PERIOD_MS, pulseOpacity } from "./pulse";

describe("pulseOpacity", () => {
  it("goes from full to 35 % and back over each period, in held steps", () => {
    const over = (start: number) => Array.from({ length: 4 }, (_, i) => pulseOpacity(start + i * 500 + 100));
    const one = [1, 0.675, 0.35, 0.675];
    expect(over(0)).toEqual(one);
    // The next period, a moment far on and one before the epoch repeat it.
    expect(over(PULSE_PERIOD_MS)).toEqual(one);
    expect(over(1_798_708_368_000)).toEqual(one);
    expect(over(-PULSE_PERIOD_MS)).toEqual(one);
    // Held for the whole of a step.
    expect(pulseOpacity(1000)).toBe(0.35);
    expect(pulseOpacity(1499)).toBe(0.35);
    expect(pulseOpacity(1500)).toBe(0.675);
  });

  it("waits until the next step begins", () => {
    expect(msToNextPulseStep(0)).toBe(500);
    expect(msToNextPulseStep(1)).toBe(499);
    expect(msToNextPulseStep(499)).toBe(1);
    expect(msToNextPulseStep(500)).toBe(500);
    expect(msToNextPulseStep(-1)).toBe(1);
  });
});
