import { describe, expect, it } from "vitest";
import { guessHeight, shownRange } from "./window";

const view = { width: 1000, height: 800 };
const margin = { x: 100, y: 200 };
const base = { view, margin, estimate: 50, gap: 10 };
const rect = (top: number, left = 0) => ({ top, left, right: left + 280, bottom: top + 5000 });
const heights = (n: number, h?: number) => Array.from({ length: n }, () => h);

describe("shownRange", () => {
  it.each([
    // list top, card count, expected range
    ["a short list in view", 100, 5, { start: 0, end: 5 }],
    ["a long list from the top: up to the window's bottom plus the margin", 0, 100, { start: 0, end: 17 }],
    ["a list scrolled up: the cards above the margin are left out", -1200, 100, { start: 16, end: 37 }],
    ["a list below the window and its margin", 1100, 10, { start: 0, end: 0 }],
    ["a list whose cards all lie above the margin", -2000, 3, { start: 0, end: 0 }],
  ])("%s", (_what, top, count, expected) => {
    expect(shownRange({ ...base, rect: rect(top), heights: heights(count) })).toEqual(expected);
  });

  it("renders nothing of a list beside the window, and all of one within the sideways margin", () => {
    expect(shownRange({ ...base, rect: rect(0, 1200), heights: heights(5) })).toEqual({ start: 0, end: 0 });
    expect(shownRange({ ...base, rect: rect(0, -450), heights: heights(5) })).toEqual({ start: 0, end: 0 });
    expect(shownRange({ ...base, rect: rect(0, 1050), heights: heights(5) })).toEqual({ start: 0, end: 5 });
  });

  it("places cards by their measured heights", () => {
    // Two tall cards take the whole window and margin: the third is left out.
    const measured = [600, 400, undefined, undefined];
    expect(shownRange({ ...base, rect: rect(0), heights: measured })).toEqual({ start: 0, end: 2 });
  });

  it("guesses the mean of the measured heights, or the fallback", () => {
    expect(guessHeight([40, 60], 99)).toBe(50);
    expect(guessHeight([], 99)).toBe(99);
  });
});
