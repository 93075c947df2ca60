import { describe, expect, it } from "vitest";
import { localText, NUMERIC_DATE } from "./localFormat";

// The page showed these texts through toLocale…String; the kept formatters must show the same.
const CASES: [string, Intl.DateTimeFormatOptions, (d: Date) => string][] = [
  ["a numeric date", NUMERIC_DATE, (d) => d.toLocaleDateString()],
  ["a short weekday", { weekday: "short" }, (d) => d.toLocaleDateString(undefined, { weekday: "short" })],
  ["a long weekday", { weekday: "long" }, (d) => d.toLocaleDateString(undefined, { weekday: "long" })],
  ["month and day", { month: "short", day: "numeric" }, (d) => d.toLocaleDateString(undefined, { month: "short", day: "numeric" })],
  [
    "a day of the week range",
    { month: "short", day: "numeric", year: "numeric" },
    (d) => d.toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }),
  ],
  [
    "weekday, month and day",
    { weekday: "short", month: "short", day: "numeric" },
    (d) => d.toLocaleDateString(undefined, { weekday: "short", month: "short", day: "numeric" }),
  ],
  ["a time", { hour: "numeric", minute: "2-digit" }, (d) => d.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })],
  [
    "a date and time",
    { dateStyle: "medium", timeStyle: "short" },
    (d) => d.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" }),
  ],
];

const DATES = [new Date(2025, 0, 5, 0, 0), new Date(2025, 2, 30, 12, 0), new Date(2025, 9, 26, 23, 59)];

describe("the locale's texts of dates", () => {
  it.each(CASES)("%s reads as toLocale…String wrote it", (_, options, old) => {
    for (const d of DATES) {
      expect(localText(d, options)).toBe(old(d));
      expect(localText(d.getTime(), options)).toBe(old(d));
    }
  });
});
