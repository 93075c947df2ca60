import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { addDays, dayInWeek, shiftWeek, todayText, weekRangeText, weekStart } from "./dates";

// Each zone with a day on which its clocks change. Sao Paulo's 2018 change happened at
// midnight (the day began at 01:00), where arithmetic through local midnight breaks.
const zones: [zone: string, before: string, change: string][] = [
  ["Europe/Berlin", "2024-03-30", "2024-03-31"],
  ["Europe/Berlin", "2024-10-26", "2024-10-27"],
  ["America/New_York", "2024-03-09", "2024-03-10"],
  ["Australia/Sydney", "2024-10-05", "2024-10-06"],
  ["America/Sao_Paulo", "2018-11-03", "2018-11-04"],
  ["America/Sao_Paulo", "2019-02-15", "2019-02-16"],
];

// Node reads TZ again whenever it is assigned.
afterAll(() => {
  vi.unstubAllEnvs();
});

describe.each(zones)("in %s around %s", (zone, before, change) => {
  beforeAll(() => {
    vi.stubEnv("TZ", zone);
  });

  it("really crosses a clock change", () => {
    const [y, m, d] = before.split("-").map(Number);
    const offsets = [0, 1, 2].map((i) => new Date(y, m - 1, d + i, 12).getTimezoneOffset());
    expect(new Set(offsets).size).toBe(2);
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
  });

  it("adds days one by one across the change", () => {
    const days: string[] = [];
    for (let i = -3; i <= 3; i++) days.push(addDays(change, i));
    const [y, m, d] = change.split("-").map(Number);
    const expected = [-3, -2, -1, 0, 1, 2, 3].map((i) => {
      const u = new Date(Date.UTC(y, m - 1, d + i));
      return u.toISOString().slice(0, 10);
    });
    expect(days).toEqual(expected);
    expect(addDays(before, 1)).toBe(change);
    expect(addDays(change, -1)).toBe(before);
    expect(addDays(addDays(before, 400), -400)).toBe(before);
  });

  it("finds the Monday and shifts weeks across the change", () => {
    const monday = weekStart(change);
    expect(new Date(`${monday}T12:00:00Z`).getUTCDay()).toBe(1);
    expect(weekStart(addDays(monday, 6))).toBe(monday);
    expect(weekStart(addDays(monday, 7))).toBe(addDays(monday, 7));
    expect(shiftWeek(monday, 1)).toBe(addDays(monday, 7));
    expect(shiftWeek(shiftWeek(monday, -3), 3)).toBe(monday);
  });

  it("reads today's date from the local clock, also in the night after the change", () => {
    const [y, m, d] = change.split("-").map(Number);
    expect(todayText(new Date(y, m - 1, d, 0, 30))).toBe(change);
    expect(todayText(new Date(y, m - 1, d, 23, 59))).toBe(change);
    expect(todayText(new Date(y, m - 1, d + 1, 0, 0, 1))).toBe(addDays(change, 1));
  });
});

describe("weeks", () => {
  beforeAll(() => {
    vi.stubEnv("TZ", "Europe/Berlin");
  });

  it.each([
    ["2024-03-04", "2024-03-04"], // a Monday stays
    ["2024-03-10", "2024-03-04"], // Sunday goes back six days
    ["2024-03-06", "2024-03-04"],
    ["2024-01-03", "2024-01-01"],
    ["2023-01-01", "2022-12-26"], // over a year boundary
    ["2024-03-01", "2024-02-26"], // over a leap day
  ])("weekStart(%s) is %s", (day, monday) => {
    expect(weekStart(day)).toBe(monday);
  });

  it.each([
    // start, selected, today, result
    ["2024-03-04", "2024-03-06", "2024-03-08", "2024-03-08"], // today's week: today
    ["2024-03-11", "2024-03-06", "2024-03-08", "2024-03-13"], // else the selected weekday
    ["2024-02-26", "2024-03-10", "2024-03-08", "2024-03-03"], // a Sunday stays a Sunday
    ["2024-03-25", "2024-03-04", "2024-03-08", "2024-03-25"], // the week of the Berlin change
  ])("dayInWeek(%s, %s, %s) is %s", (start, selected, today, day) => {
    expect(dayInWeek(start, selected, today)).toBe(day);
  });

  it("writes a week's range as its first and seventh day with an en dash", () => {
    const text = weekRangeText("2024-12-30");
    const [first, last] = text.split(" – ");
    expect(first).toBe(new Date(2024, 11, 30, 12).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }));
    expect(last).toBe(new Date(2025, 0, 5, 12).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }));
    expect(text).toContain("2024");
    expect(text).toContain("2025");
  });
});
