import { describe, expect, it } from "vitest";
import { PULSE_LOW, pulseOpacity } from "./pulse";

describe("the session dot's pulse", () => {
  it("is full for one second of the session and at 35 % for the next", () => {
    const seconds = [0, 999, 1000, 1999, 2000, 3500, 3_600_000, 3_601_000];
    expect(seconds.map(pulseOpacity)).toEqual([1, 1, PULSE_LOW, PULSE_LOW, 1, PULSE_LOW, 1, PULSE_LOW]);
    expect(PULSE_LOW).toBe(0.35);
  });
});
