// The project views' rules: the completed list's groups and times, and when a name or
// notes edit is sent.

import type { Project, Task } from "../../bridge/types";
import { todayText, weekStart } from "../../helpers/dates";

export type CompletedGroupName = "Today" | "This week" | "Earlier";
export const COMPLETED_GROUPS: readonly CompletedGroupName[] = ["Today", "This week", "Earlier"];

export function completedGroup(completedAt: number | null, today: string): CompletedGroupName {
  if (completedAt === null) return "Earlier";
  const day = todayText(new Date(completedAt));
  if (day === today) return "Today";
  if (day >= weekStart(today)) return "This week";
  return "Earlier";
}

// The groups that hold tasks, in order; each keeps the list's order.
export function groupCompleted<T extends Pick<Task, "completed_at">>(
  tasks: readonly T[],
  today: string,
): { name: CompletedGroupName; tasks: T[] }[] {
  return COMPLETED_GROUPS.map((name) => ({ name, tasks: tasks.filter((t) => completedGroup(t.completed_at, today) === name) })).filter(
    (g) => g.tasks.length > 0,
  );
}

export function completionTimeText(completedAt: number | null, today: string): string {
  if (completedAt === null) return "";
  const at = new Date(completedAt);
  if (todayText(at) === today) return at.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
  return at.toLocaleDateString(undefined, { weekday: "short", month: "short", day: "numeric" });
}

// Leaving the name or notes field: an empty name puts the old one back and sends nothing;
// otherwise both go when either differs.
export function commitNameNotes(
  name: string,
  notes: string,
  project: Pick<Project, "name" | "notes">,
): { restoreName: string } | { patch: { name: string; notes: string | null } } | null {
  const n = name.trim();
  if (n === "") return { restoreName: project.name };
  const t = notes.trim();
  if (n === project.name && t === (project.notes ?? "")) return null;
  return { patch: { name: n, notes: t === "" ? null : t } };
}
