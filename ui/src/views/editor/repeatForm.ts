// The task editor's form of a repeat rule: the fields, their defaults, what counts as
// valid, and the rule they make.

import type { Rule } from "../../bridge/types";
import { noonOf, todayText } from "../../helpers/dates";

export type RepeatKind = "none" | "daily" | "weekdays" | "weekly" | "monthly";

export const REPEAT_KINDS: readonly { value: RepeatKind; label: string }[] = [
  { value: "none", label: "Doesn't repeat" },
  { value: "daily", label: "Daily" },
  { value: "weekdays", label: "Weekdays" },
  { value: "weekly", label: "Weekly on…" },
  { value: "monthly", label: "Monthly on day…" },
];

export const WEEKDAY_NAMES = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;
export const MONDAY_TO_FRIDAY = 31;

export interface RepeatFields {
  kind: RepeatKind;
  interval: string;
  weekdays: number; // bit 0 = Monday
  monthDay: string;
  endDate: string; // "" for none
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// "YYYY-MM-DD" of a date that exists: its local date formats back to the same text.
export function isRealDate(text: string): boolean {
  const m = DAY.exec(text);
  if (!m) return false;
  return todayText(noonOf(text)) === text;
}

export function weekdayBit(day: string): number {
  return 1 << ((noonOf(day).getDay() + 6) % 7);
}

export function dayOfMonth(day: string): number {
  return noonOf(day).getDate();
}

// The day the defaults come from: the day draft when it is a date, else today.
function baseDay(day: string, today: string): string {
  return isRealDate(day) ? day : today;
}

export function fieldsFromRule(rule: Rule | null, day: string, today: string): RepeatFields {
  const base = baseDay(day, today);
  if (!rule) {
    return { kind: "none", interval: "1", weekdays: weekdayBit(base), monthDay: String(dayOfMonth(base)), endDate: "" };
  }
  const kind: RepeatKind =
    rule.freq === "weekly" && rule.weekdays === MONDAY_TO_FRIDAY ? "weekdays" : rule.freq;
  return {
    kind,
    interval: String(rule.interval),
    weekdays: rule.weekdays ?? weekdayBit(base),
    monthDay: String(rule.month_day ?? dayOfMonth(base)),
    endDate: rule.end_date ?? "",
  };
}

// The loaded rule's start, else the day draft.
export function repeatAnchor(rule: Rule | null | undefined, day: string): string {
  return rule ? rule.start_date : day;
}

function wholeNumber(text: string): number | null {
  const t = text.trim();
  return /^\d+$/.test(t) ? Number(t) : null;
}

export function repeatValid(fields: RepeatFields, day: string, anchor: string): boolean {
  if (fields.kind === "none") return true;
  if (!isRealDate(day) || !isRealDate(anchor)) return false;
  const interval = wholeNumber(fields.interval);
  if (interval === null || interval < 1 || interval > 99) return false;
  if (fields.kind === "weekly" && (fields.weekdays < 1 || fields.weekdays > 127)) return false;
  if (fields.kind === "monthly") {
    const d = wholeNumber(fields.monthDay);
    if (d === null || d < 1 || d > 31) return false;
  }
  if (fields.endDate !== "" && (!isRealDate(fields.endDate) || fields.endDate < anchor)) return false;
  return true;
}

export function ruleFromFields(fields: RepeatFields, anchor: string): Rule | null {
  if (fields.kind === "none") return null;
  return {
    freq: fields.kind === "weekdays" ? "weekly" : fields.kind,
    interval: Number(fields.interval.trim()),
    weekdays: fields.kind === "weekdays" ? MONDAY_TO_FRIDAY : fields.kind === "weekly" ? fields.weekdays : null,
    month_day: fields.kind === "monthly" ? Number(fields.monthDay.trim()) : null,
    start_date: anchor,
    end_date: fields.endDate === "" ? null : fields.endDate,
  };
}

export function sameRule(a: Rule | null, b: Rule | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.freq === b.freq &&
    a.interval === b.interval &&
    (a.weekdays ?? null) === (b.weekdays ?? null) &&
    (a.month_day ?? null) === (b.month_day ?? null) &&
    a.start_date === b.start_date &&
    (a.end_date ?? null) === (b.end_date ?? null)
  );
}

// `known` is undefined while the rule loads: nothing counts as changed then.
export function repeatChanged(known: Rule | null | undefined, fields: RepeatFields, anchor: string): boolean {
  if (known === undefined) return false;
  return !sameRule(known, ruleFromFields(fields, anchor));
}

// Choosing a frequency: a repeat needs a day (today when none is drafted); weekly starts
// on the day's weekday and monthly on its day of the month.
export function chooseKind(
  fields: RepeatFields,
  kind: RepeatKind,
  day: string,
  today: string = todayText(),
): { fields: RepeatFields; day: string } {
  const nextDay = kind !== "none" && day === "" ? today : day;
  const base = baseDay(nextDay, today);
  const next = { ...fields, kind };
  if (kind === "weekly") next.weekdays = weekdayBit(base);
  if (kind === "monthly") next.monthDay = String(dayOfMonth(base));
  return { fields: next, day: nextDay };
}

// "On a date" starts at the later of the day (or today) and the anchor.
export function chooseEnds(
  fields: RepeatFields,
  ends: "never" | "date",
  day: string,
  anchor: string,
  today: string = todayText(),
): RepeatFields {
  if (ends === "never") return { ...fields, endDate: "" };
  const from = day === "" ? today : day;
  return { ...fields, endDate: isRealDate(anchor) && anchor > from ? anchor : from };
}

export function toggleWeekday(fields: RepeatFields, bit: number, on: boolean): RepeatFields {
  return { ...fields, weekdays: on ? fields.weekdays | (1 << bit) : fields.weekdays & ~(1 << bit) };
}

export function intervalUnit(kind: RepeatKind): string {
  if (kind === "daily") return "days";
  if (kind === "monthly") return "months";
  return "weeks";
}

// The message under invalid repeat fields.
export function repeatError(day: string): string {
  return day !== "" ? "Choose a valid repeat interval (1–99), days and end date." : "A repeating task needs a Day.";
}
