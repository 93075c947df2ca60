import type { Project, Task } from "../bridge/types";
import { byOrder } from "./order";

export interface TaskGroup<T extends Task> {
  id: string | null; // null: "No project"
  name: string;
  color: string;
  archived: boolean;
  project: Project | null;
  scheduled: T[];
  unscheduled: T[];
}

export interface Grouping<T extends Task> {
  groups: TaskGroup<T>[];
  overdue: T[];
  unscheduledCount: number;
}

export function groupTasks<T extends Task>(tasks: readonly T[], projects: readonly Project[], today: string): Grouping<T> {
  const open = tasks.filter((t) => t.status === "todo").sort(byOrder);
  const ordered = [
    ...projects.filter((p) => p.status !== "archived").sort(byOrder),
    ...projects.filter((p) => p.status === "archived").sort(byOrder),
  ];
  const group = (project: Project | null): TaskGroup<T> => {
    const id = project ? project.id : null;
    const own = open.filter((t) => (t.project_id ?? null) === id);
    return {
      id,
      name: project ? project.name : "No project",
      color: project ? project.color : "no-project",
      archived: project ? project.status === "archived" : false,
      project,
      scheduled: own.filter((t) => t.scheduled_date !== null),
      unscheduled: own.filter((t) => t.scheduled_date === null),
    };
  };
  const groups = ordered
    .map(group)
    .filter((g) => !g.archived || g.scheduled.length + g.unscheduled.length > 0);
  groups.push(group(null));
  const overdue = open
    .filter((t) => t.scheduled_date !== null && t.scheduled_date < today && t.overdue_dismissed_for !== t.scheduled_date)
    .sort((a, b) => (a.scheduled_date! < b.scheduled_date! ? -1 : a.scheduled_date! > b.scheduled_date! ? 1 : a.day_order - b.day_order));
  return { groups, overdue, unscheduledCount: open.filter((t) => t.scheduled_date === null).length };
}
