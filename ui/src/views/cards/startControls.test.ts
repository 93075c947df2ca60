import { describe, expect, it } from "vitest";
import { validPomodoroLength } from "./StartControls";

describe("pomodoro length", () => {
  it.each([
    ["25", true],
    [" 1 ", true],
    ["180", true],
    ["0", false],
    ["181", false],
    ["2.5", false],
    ["", false],
    ["  ", false],
    ["-5", false],
    ["1e2", false],
  ])("%j is valid: %s", (text, valid) => {
    expect(validPomodoroLength(text)).toBe(valid);
  });
});
