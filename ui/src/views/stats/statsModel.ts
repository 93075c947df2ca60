// The numbers and texts of the Stats view, computed from the back end's week.

import type { SessionRow, StatsDay, StatsTask, StatsWeek, TimelineEntry } from "../../bridge/types";
import { projectColorVars, taskColorVars, type StyleVars } from "../../helpers/colors";
import { noonOf } from "../../helpers/dates";
import { chartLabel, chartMax, durationText, outcomeText } from "../../helpers/durations";
import type { StatsGroup } from "../../stores/statsGroupStore";
import { localText, NUMERIC_DATE } from "../../helpers/localFormat";

// The chart's drawing measures, in view-box units.
export const CHART = {
  width: 640,
  height: 224,
  baseline: 172,
  span: 156,
  guideFrom: 52,
  guideTo: 630,
  guideLabelX: 42,
  firstBar: 72,
  barStep: 80,
  barWidth: 42,
  weekdayY: 194,
  totalY: 213,
} as const;

export interface TaskChoice {
  date: string;
  taskId: string;
}

export interface ProjectChoice {
  date: string;
  projectId: string | null;
}

export interface ChartSection {
  key: string;
  date: string;
  // The task's id by task, the project's (null: no project) by project.
  id: string | null;
  x: number;
  y: number;
  width: number;
  height: number;
  label: string;
  style: StyleVars;
}

export interface ChartGuide {
  y: number;
  labelY: number;
  label: string;
}

export interface ChartDay {
  date: string;
  centre: number;
  weekday: string;
  total: string;
}

export interface ChartModel {
  scale: number;
  guides: ChartGuide[];
  days: ChartDay[];
  sections: ChartSection[];
}

export function localDate(day: string): string {
  return localText(noonOf(day), NUMERIC_DATE);
}

export function shortDay(day: string): string {
  return localText(noonOf(day), { weekday: "short", month: "short", day: "numeric" });
}

export function localDateTime(ms: number): string {
  return localText(ms, { dateStyle: "medium", timeStyle: "short" });
}

export function weekTotal(week: StatsWeek): number {
  return week.days.reduce((sum, d) => sum + d.total_ms, 0);
}

export function weekHasTasks(week: StatsWeek): boolean {
  return week.days.some((d) => d.tasks.length > 0);
}

export function taskTitle(week: StatsWeek, id: string): string {
  return week.tasks.find((t) => t.id === id)?.title ?? id;
}

// A day's tasks of one project: the most time first, then by title and id.
export function projectDayTasks(week: StatsWeek, day: StatsDay, projectId: string | null) {
  const byId = new Map(week.tasks.map((t) => [t.id, t]));
  return day.tasks
    .map((entry) => ({ entry, task: byId.get(entry.task_id) }))
    .filter((x): x is { entry: StatsDay["tasks"][number]; task: StatsTask } => x.task !== undefined && x.task.project_id === projectId)
    .sort(
      (a, b) =>
        b.entry.active_ms - a.entry.active_ms ||
        a.task.title.localeCompare(b.task.title) ||
        (a.task.id < b.task.id ? -1 : a.task.id > b.task.id ? 1 : 0),
    );
}

export function projectSectionLabel(week: StatsWeek, day: StatsDay, project: StatsWeek["projects"][number], ms: number): string {
  const head = [project.name, localDate(day.date), durationText(ms)].join(" · ");
  const tasks = projectDayTasks(week, day, project.id);
  if (tasks.length === 0) return head;
  const named = tasks.slice(0, 3).map(({ task, entry }) => `${task.title}: ${durationText(entry.active_ms)}`);
  const more = tasks.length > 3 ? ` · +${tasks.length - 3} more` : "";
  return `${head} · ${named.join(" · ")}${more}`;
}

export function chartGuides(scale: number): ChartGuide[] {
  return [0, 0.5, 1].map((f) => ({
    y: CHART.baseline - f * CHART.span,
    labelY: CHART.baseline + 4 - f * CHART.span,
    label: chartLabel(scale * f),
  }));
}

export function buildChart(week: StatsWeek, group: StatsGroup): ChartModel {
  const scale = chartMax(Math.max(0, ...week.days.map((d) => d.total_ms)));
  const sections: ChartSection[] = [];
  const days = week.days.map((day, i) => {
    const x = CHART.firstBar + CHART.barStep * i;
    let below = 0;
    const stack = (key: string, id: string | null, ms: number, label: string, style: StyleVars) => {
      const height = (ms / scale) * CHART.span;
      sections.push({ key, date: day.date, id, x, y: CHART.baseline - below - height, width: CHART.barWidth, height, label, style });
      below += height;
    };
    if (group === "task") {
      const entries = [...day.tasks].sort((a, b) => (a.task_id < b.task_id ? -1 : a.task_id > b.task_id ? 1 : 0));
      for (const e of entries) {
        const label = [taskTitle(week, e.task_id), localDate(day.date), durationText(e.active_ms)].join(" · ");
        stack(`${day.date}:${e.task_id}`, e.task_id, e.active_ms, label, taskColorVars(e.task_id));
      }
    } else {
      for (const project of week.projects) {
        const ms = day.projects.find((p) => p.project_id === project.id)?.active_ms ?? 0;
        if (ms <= 0) continue;
        stack(`${day.date}:${project.id ?? "none"}`, project.id, ms, projectSectionLabel(week, day, project, ms), projectColorVars(project.color));
      }
    }
    return {
      date: day.date,
      centre: x + CHART.barWidth / 2,
      weekday: localText(noonOf(day.date), { weekday: "short" }),
      total: chartLabel(day.total_ms),
    };
  });
  return { scale, guides: chartGuides(scale), days, sections };
}

// Timeline entries under a second are left out of the tables.
export function shownTimeline(timeline: readonly TimelineEntry[]): TimelineEntry[] {
  return timeline.filter((e) => e.duration_ms >= 1000);
}

export function timelineKey(e: TimelineEntry): string {
  return `${e.kind}:${e.item_id ?? e.app_id ?? e.label}`;
}

export function activityLine(activeMs: number, trackedMs: number, idleMs: number): string {
  return `Active time ${durationText(activeMs)} · Tracked activity ${durationText(trackedMs)} · Idle ${durationText(idleMs)}`;
}

export function percentText(pct: number | null): string {
  return pct === null ? "—" : `${Math.round(pct)}%`;
}

export function sessionMeta(row: SessionRow): string {
  return [localDateTime(row.started_at), outcomeText(row.outcome), durationText(row.active_ms)].join(" · ");
}
