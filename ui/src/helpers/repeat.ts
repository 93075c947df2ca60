import type { Rule } from "../bridge/types";

const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

// The words of a repeat rule: "Every 2 weeks on Mon, Thu", "Every weekday", ...
export function repeatRuleText(rule: Rule): string {
  const every = (unit: string) => (rule.interval === 1 ? `Every ${unit}` : `Every ${rule.interval} ${unit}s`);
  let text: string;
  if (rule.freq === "daily") text = every("day");
  else if (rule.freq === "monthly") text = `${every("month")} on day ${rule.month_day}`;
  else if (rule.weekdays === 31 && rule.interval === 1) text = "Every weekday";
  else {
    const days = WEEKDAYS.filter((_, i) => ((rule.weekdays ?? 0) >> i) & 1);
    text = `${every("week")} on ${days.join(", ")}`;
  }
  return rule.end_date ? `${text} until ${rule.end_date} (inclusive)` : text;
}
