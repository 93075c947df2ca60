import { describe, expect, it } from "vitest";
import { sameMinute } from "./useToday";

describe("the calendar's now", () => {
  const at = (h: number, m: number, s: number, day = 5) => new Date(2024, 2, day, h, m, s);
  it.each([
    ["within a minute", at(9, 15, 0), at(9, 15, 59), true],
    ["the next minute", at(9, 15, 59), at(9, 16, 0), false],
    ["the next hour, same minute", at(9, 15, 10), at(10, 15, 10), false],
    ["the next day, same time", at(9, 15, 10), at(9, 15, 10, 6), false],
  ])("%s", (_name, a, b, same) => {
    expect(sameMinute(a, b)).toBe(same);
  });
});
