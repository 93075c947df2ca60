import { describe, expect, it } from "vitest";
import { chartLabel, chartMax, clockText, durationText, modeText, outcomeText, planText } from "./durations";

describe("durationText", () => {
  it.each([
    [0, "0s"],
    [999, "0s"],
    [59_999, "59s"],
    [60_000, "1m"],
    [3_600_000, "1h"],
    [3_661_000, "1h 1m 1s"],
    [3_601_000, "1h 1s"],
    [90_061_000, "25h 1m 1s"], // hours are not wrapped at days
    [-5_000, "0s"],
  ])("%d ms reads %s", (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});

describe("clockText", () => {
  it.each([
    [0, "0:00"],
    [5_999, "0:05"],
    [65_000, "1:05"],
    [3_725_000, "62:05"],
    [-1, "0:00"],
  ])("%d ms reads %s", (ms, text) => {
    expect(clockText(ms)).toBe(text);
  });
});

describe("chart scale", () => {
  it.each([
    [0, 3_600_000],
    [3_600_000, 3_600_000],
    [3_600_001, 7_200_000],
    [10_000_000, 10_800_000],
  ])("chartMax(%d) is %d", (ms, max) => {
    expect(chartMax(ms)).toBe(max);
  });

  it.each([
    [5_400_000, "1.5h"],
    [7_200_000, "2h"],
    [3_600_000, "1h"],
    [3_780_000, "1.1h"],
    [90_000, "2m"],
    [0, "0m"],
    [3_599_999, "60m"],
  ])("chartLabel(%d) reads %s", (ms, text) => {
    expect(chartLabel(ms)).toBe(text);
  });
});

describe("planText", () => {
  it.each([
    [null, 5_400_000, "1h 30m"],
    [60, 5_400_000, "1h 30m total · 1h planned · took longer than planned by 30m"],
    [120, 5_400_000, "1h 30m total · 2h planned · 30m under plan"],
    [90, 5_400_000, "1h 30m total · 1h 30m planned · At plan"],
    [30, 0, "0s total · 30m planned · 30m under plan"],
  ])("planned %s, actual %d ms: %s", (planned, actual, text) => {
    expect(planText({ planned_minutes: planned, actual_ms: actual })).toBe(text);
  });
});

describe("session texts", () => {
  it.each([
    [null, "In progress"],
    ["done", "Done"],
    ["paused", "Not done yet"],
    ["abandoned", "Stopped"],
    ["recovered", "Recovered"],
  ] as const)("outcome %s reads %s", (outcome, text) => {
    expect(outcomeText(outcome)).toBe(text);
  });

  it("names the mode", () => {
    expect(modeText({ mode: "pomodoro", target_minutes: 25 })).toBe("Pomodoro (25m)");
    expect(modeText({ mode: "open", target_minutes: null })).toBe("Open");
  });
});
