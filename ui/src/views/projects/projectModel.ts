// The project views' rules: the completed list's groups and times, and when a name or
// notes edit is sent.

import type { Project, Task } from "../../bridge/types";
import { addDays, noonOf, todayText, weekStart } from "../../helpers/dates";
import { localText } from "../../helpers/localFormat";

export type CompletedGroupName = "Today" | "This week" | "Earlier";
export const COMPLETED_GROUPS: readonly CompletedGroupName[] = ["Today", "This week", "Earlier"];

export function completedGroup(completedAt: number | null, today: string): CompletedGroupName {
  return completedGrouper(today)(completedAt);
}

// The group of a completion time for one `today`: the day's and its week's local midnights
// are worked out once, so that each task is two comparisons.
function completedGrouper(today: string): (completedAt: number | null) => CompletedGroupName {
  const midnight = (day: string) => {
    const noon = noonOf(day);
    return new Date(noon.getFullYear(), noon.getMonth(), noon.getDate()).getTime();
  };
  const todayStart = midnight(today);
  const tomorrowStart = midnight(addDays(today, 1));
  const mondayStart = midnight(weekStart(today));
  return (completedAt) => {
    if (completedAt === null) return "Earlier";
    if (completedAt >= todayStart && completedAt < tomorrowStart) return "Today";
    if (completedAt >= mondayStart) return "This week";
    return "Earlier";
  };
}

// The groups that hold tasks, in order; each keeps the list's order. Made once per list and
// day: every later visit to the view draws from the same groups, and does not sort tens of
// thousands of tasks into new arrays again. They go with the list when the store lets it go.
const madeGroups = new WeakMap<readonly object[], { today: string; groups: unknown }>();

export function groupCompleted<T extends Pick<Task, "completed_at">>(
  tasks: readonly T[],
  today: string,
): { name: CompletedGroupName; tasks: T[] }[] {
  const made = madeGroups.get(tasks);
  if (made && made.today === today) return made.groups as { name: CompletedGroupName; tasks: T[] }[];
  const group = completedGrouper(today);
  const byName: Record<CompletedGroupName, T[]> = { Today: [], "This week": [], Earlier: [] };
  for (const t of tasks) byName[group(t.completed_at)].push(t);
  const groups = COMPLETED_GROUPS.map((name) => ({ name, tasks: byName[name] })).filter((g) => g.tasks.length > 0);
  madeGroups.set(tasks, { today, groups });
  return groups;
}

export function completionTimeText(completedAt: number | null, today: string): string {
  if (completedAt === null) return "";
  const at = new Date(completedAt);
  if (todayText(at) === today) return localText(at, { hour: "numeric", minute: "2-digit" });
  return localText(at, { weekday: "short", month: "short", day: "numeric" });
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
