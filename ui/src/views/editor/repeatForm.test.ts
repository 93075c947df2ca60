import { describe, expect, it } from "vitest";
import type { Rule } from "../../bridge/types";
import {
  chooseEnds,
  chooseKind,
  fieldsFromRule,
  isRealDate,
  repeatChanged,
  repeatError,
  repeatValid,
  ruleFromFields,
  type RepeatFields,
} from "./repeatForm";

const WED = "2025-03-12";
const rule = (fields: Partial<Rule>): Rule => ({
  freq: "weekly",
  interval: 1,
  weekdays: 4,
  month_day: null,
  start_date: WED,
  end_date: null,
  ...fields,
});
const fields = (f: Partial<RepeatFields>): RepeatFields => ({ kind: "weekly", interval: "1", weekdays: 4, monthDay: "12", endDate: "", ...f });

describe("the repeat fields of a rule", () => {
  const cases: [string, Rule | null, string, RepeatFields][] = [
    ["no rule: defaults from the day", null, "2025-03-14", { kind: "none", interval: "1", weekdays: 16, monthDay: "14", endDate: "" }],
    ["no rule and no day: defaults from today", null, "", { kind: "none", interval: "1", weekdays: 4, monthDay: "12", endDate: "" }],
    ["weekly on Monday to Friday reads Weekdays", rule({ weekdays: 31, interval: 2 }), WED, fields({ kind: "weekdays", interval: "2", weekdays: 31 })],
    ["weekly on other days", rule({ weekdays: 1 | 8, end_date: "2025-12-31" }), WED, fields({ weekdays: 9, endDate: "2025-12-31" })],
    ["monthly", rule({ freq: "monthly", weekdays: null, month_day: 31 }), WED, fields({ kind: "monthly", weekdays: 4, monthDay: "31" })],
    ["daily", rule({ freq: "daily", weekdays: null, interval: 3 }), WED, fields({ kind: "daily", interval: "3" })],
  ];
  it.each(cases)("%s", (_, r, day, expected) => {
    expect(fieldsFromRule(r, day, WED)).toEqual(expected);
  });

  it("gives back the same rule, so an unchanged form changes nothing", () => {
    for (const r of [rule({ weekdays: 31 }), rule({ weekdays: 9, interval: 4 }), rule({ freq: "monthly", weekdays: null, month_day: 5 })]) {
      const f = fieldsFromRule(r, WED, WED);
      expect(ruleFromFields(f, r.start_date)).toEqual(r);
      expect(repeatChanged(r, f, r.start_date)).toBe(false);
    }
  });
});

describe("repeat validity", () => {
  const cases: [string, Partial<RepeatFields>, string, boolean][] = [
    ["a repeat that does not repeat", { kind: "none", interval: "" }, "", true],
    ["weekly on Wednesday", {}, WED, true],
    ["without a day", {}, "", false],
    ["on a day that does not exist", {}, "2025-02-30", false],
    ["an interval of 0", { interval: "0" }, WED, false],
    ["an interval of 99", { interval: "99" }, WED, true],
    ["an interval of 100", { interval: "100" }, WED, false],
    ["a blank interval", { interval: " " }, WED, false],
    ["a fractional interval", { interval: "1.5" }, WED, false],
    ["weekly without any day of the week", { weekdays: 0 }, WED, false],
    ["monthly on day 31", { kind: "monthly", monthDay: "31" }, WED, true],
    ["monthly on day 32", { kind: "monthly", monthDay: "32" }, WED, false],
    ["monthly with a blank day", { kind: "monthly", monthDay: "" }, WED, false],
    ["daily ignores the month day", { kind: "daily", monthDay: "" }, WED, true],
    ["an end before the start", { endDate: "2025-03-11" }, WED, false],
    ["an end on the start", { endDate: WED }, WED, true],
    ["an end that is not a date", { endDate: "2025-13-01" }, WED, false],
  ];
  it.each(cases)("%s", (_, f, day, valid) => {
    expect(repeatValid(fields(f), day, day)).toBe(valid);
  });

  it("reads real dates through local noon", () => {
    expect(["2024-02-29", "2025-03-30", "2025-10-26"].every(isRealDate)).toBe(true);
    expect(["2025-02-29", "2025-3-1", "", "2025-04-31"].some(isRealDate)).toBe(false);
  });

  it("says what is missing", () => {
    expect(repeatError("")).toBe("A repeating task needs a Day.");
    expect(repeatError(WED)).toBe("Choose a valid repeat interval (1–99), days and end date.");
  });
});

describe("the rule the fields make", () => {
  it("sends weekdays as weekly on Monday to Friday and keeps only the fields of its kind", () => {
    expect(ruleFromFields(fields({ kind: "weekdays", weekdays: 4, monthDay: "3" }), WED)).toEqual(rule({ weekdays: 31 }));
    expect(ruleFromFields(fields({ kind: "monthly", monthDay: " 7 ", endDate: "2025-06-01" }), WED)).toEqual(
      rule({ freq: "monthly", weekdays: null, month_day: 7, end_date: "2025-06-01" }),
    );
    expect(ruleFromFields(fields({ kind: "none" }), WED)).toBeNull();
  });

  it("counts as changed only once the rule is known", () => {
    expect(repeatChanged(undefined, fields({ kind: "daily" }), WED)).toBe(false);
    expect(repeatChanged(null, fields({ kind: "none" }), WED)).toBe(false);
    expect(repeatChanged(null, fields({}), WED)).toBe(true);
    expect(repeatChanged(rule({}), fields({ kind: "none" }), WED)).toBe(true);
    expect(repeatChanged(rule({}), fields({ endDate: "2025-04-01" }), WED)).toBe(true);
  });
});

describe("choosing in the repeat fields", () => {
  it("puts a repeat without a day on today, and starts weekly and monthly from that day", () => {
    const none = fieldsFromRule(null, "", WED);
    expect(chooseKind(none, "daily", "", WED).day).toBe(WED);
    expect(chooseKind(none, "none", "", WED).day).toBe("");
    const weekly = chooseKind(fields({ weekdays: 127 }), "weekly", "2025-03-16", WED);
    expect(weekly.fields.weekdays).toBe(64);
    const monthly = chooseKind(fields({ monthDay: "1" }), "monthly", "2025-03-16", WED);
    expect(monthly.fields.monthDay).toBe("16");
    // Other kinds keep the mask and the day of the month.
    expect(chooseKind(fields({ weekdays: 3, monthDay: "9" }), "daily", WED, WED).fields).toEqual(
      fields({ kind: "daily", weekdays: 3, monthDay: "9" }),
    );
  });

  it("starts an end date at the later of the day and the start", () => {
    expect(chooseEnds(fields({}), "date", "2025-03-20", WED, WED).endDate).toBe("2025-03-20");
    expect(chooseEnds(fields({}), "date", "2025-03-01", WED, WED).endDate).toBe(WED);
    expect(chooseEnds(fields({}), "date", "", "", "2025-03-13").endDate).toBe("2025-03-13");
    expect(chooseEnds(fields({ endDate: "2025-05-01" }), "never", WED, WED, WED).endDate).toBe("");
  });
});
