import { describe, expect, it } from "vitest";
import { IDLE_MAX, POMODORO_MAX, validMinutes } from "./minutes";

describe("minute fields", () => {
  it.each([
    ["25", POMODORO_MAX, true],
    ["1", POMODORO_MAX, true],
    ["180", POMODORO_MAX, true],
    [" 180 ", POMODORO_MAX, true],
    ["0180", POMODORO_MAX, true],
    ["0", POMODORO_MAX, false],
    ["181", POMODORO_MAX, false],
    ["2.5", POMODORO_MAX, false],
    ["25.0", POMODORO_MAX, false],
    ["", POMODORO_MAX, false],
    ["  ", POMODORO_MAX, false],
    ["+5", POMODORO_MAX, false],
    ["-5", POMODORO_MAX, false],
    ["1e2", POMODORO_MAX, false],
    ["٥", POMODORO_MAX, false], // only ASCII digits
    ["150119987579", IDLE_MAX, true],
    ["150119987580", IDLE_MAX, false],
    ["99999999999999999999", IDLE_MAX, false],
  ])("%j with max %d is %s", (text, max, valid) => {
    expect(validMinutes(text, max)).toBe(valid);
  });

  it("keeps the idle limit's milliseconds a safe integer", () => {
    expect(Number.isSafeInteger(IDLE_MAX * 60_000)).toBe(true);
    expect(Number.isSafeInteger((IDLE_MAX + 1) * 60_000)).toBe(false);
  });
});
