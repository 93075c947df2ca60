// Day texts ("YYYY-MM-DD") of the local calendar. Arithmetic goes through local noon,
// so a daylight-saving change (which happens at night) never moves a date.

import { localText } from "./localFormat";

function pad(n: number, width = 2): string {
  return String(n).padStart(width, "0");
}

function formatDay(d: Date): string {
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

// Local noon of a day text.
export function noonOf(day: string): Date {
  const [y, m, d] = day.split("-").map(Number);
  const date = new Date(2000, 0, 1, 12, 0, 0, 0);
  date.setFullYear(y, m - 1, d);
  return date;
}

export function todayText(now: Date = new Date()): string {
  return formatDay(now);
}

export function addDays(day: string, n: number): string {
  const d = noonOf(day);
  d.setDate(d.getDate() + n);
  return formatDay(d);
}

export function weekStart(day: string): string {
  const weekday = (noonOf(day).getDay() + 6) % 7; // Monday 0
  return addDays(day, -weekday);
}

export function dayInWeek(start: string, selected: string, today: string): string {
  if (weekStart(today) === start) return today;
  const weekday = (noonOf(selected).getDay() + 6) % 7;
  return addDays(start, weekday);
}

export function shiftWeek(start: string, n: number): string {
  return addDays(start, 7 * n);
}

export function weekRangeText(start: string): string {
  const format = (day: string) =>
    localText(noonOf(day), { month: "short", day: "numeric", year: "numeric" });
  return `${format(start)} – ${format(addDays(start, 6))}`;
}
