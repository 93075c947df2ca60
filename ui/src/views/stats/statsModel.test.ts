import { describe, expect, it } from "vitest";
import type { Activity, SessionRow, StatsDay, StatsWeek } from "../../bridge/types";
import { projectColorVars, taskColorVars } from "../../helpers/colors";
import { addDays } from "../../helpers/dates";
import {
  activityLine,
  buildChart,
  CHART,
  localDate,
  localDateTime,
  percentText,
  projectDayTasks,
  projectSectionLabel,
  sessionMeta,
  shownTimeline,
  weekHasTasks,
  weekTotal,
} from "./statsModel";

const MONDAY = "2025-03-10";
const MIN = 60_000;
const NO_ACTIVITY: Activity = { timeline: [], tracked_ms: 0, idle_ms: 0, on_task_pct: null };

// A week from per-day task minutes: {day index: {task id: minutes}}.
function week(minutes: Record<number, Record<string, number>> = {}): StatsWeek {
  const tasks = [
    { id: "t1", title: "Write notes", project_id: "p1", planned_minutes: 30, actual_ms: 0, week_ms: 0 },
    { id: "t2", title: "Review", project_id: "p1", planned_minutes: null, actual_ms: 0, week_ms: 0 },
    { id: "t3", title: "Answer mail", project_id: null, planned_minutes: null, actual_ms: 0, week_ms: 0 },
    { id: "t4", title: "Budget", project_id: "p1", planned_minutes: null, actual_ms: 0, week_ms: 0 },
    { id: "t5", title: "Archive", project_id: "p1", planned_minutes: null, actual_ms: 0, week_ms: 0 },
  ];
  const days: StatsDay[] = [0, 1, 2, 3, 4, 5, 6].map((i) => {
    const entries = Object.entries(minutes[i] ?? {}).map(([task_id, m]) => ({ task_id, active_ms: m * MIN, activity: NO_ACTIVITY }));
    const byProject = new Map<string | null, number>();
    for (const e of entries) {
      const p = tasks.find((t) => t.id === e.task_id)!.project_id;
      byProject.set(p, (byProject.get(p) ?? 0) + e.active_ms);
    }
    return {
      date: addDays(MONDAY, i),
      total_ms: entries.reduce((s, e) => s + e.active_ms, 0),
      tasks: entries,
      projects: [...byProject].map(([project_id, active_ms]) => ({ project_id, active_ms })),
    };
  });
  return {
    start_date: MONDAY,
    days,
    tasks,
    projects: [
      { id: "p1", name: "Website", color: "teal", week_ms: 0, actual_ms: 0 },
      { id: "p2", name: "Garden", color: "green", week_ms: 0, actual_ms: 0 },
      { id: null, name: "No project", color: "no-project", week_ms: 0, actual_ms: 0 },
    ],
    sessions: [],
  };
}

describe("the chart", () => {
  it("draws an empty week on the one-hour scale with no sections", () => {
    const w = week();
    const chart = buildChart(w, "project");
    expect(chart.scale).toBe(3_600_000);
    expect(chart.guides).toEqual([
      { y: 172, labelY: 176, label: "0m" },
      { y: 94, labelY: 98, label: "30m" },
      { y: 16, labelY: 20, label: "1h" },
    ]);
    expect(chart.sections).toEqual([]);
    expect(chart.days.map((d) => [d.centre, d.total])).toEqual([
      [93, "0m"],
      [173, "0m"],
      [253, "0m"],
      [333, "0m"],
      [413, "0m"],
      [493, "0m"],
      [573, "0m"],
    ]);
    expect(weekTotal(w)).toBe(0);
    expect(weekHasTasks(w)).toBe(false);
  });

  it.each([
    // longest day in minutes, scale, guide labels
    [60, 3_600_000, ["0m", "30m", "1h"]],
    [61, 7_200_000, ["0m", "1h", "2h"]],
    [90, 7_200_000, ["0m", "1h", "2h"]],
    [150, 10_800_000, ["0m", "1.5h", "3h"]],
  ])("a longest day of %i minutes gives the scale %i", (longest, scale, labels) => {
    const chart = buildChart(week({ 3: { t1: longest }, 1: { t2: 10 } }), "task");
    expect(chart.scale).toBe(scale);
    expect(chart.guides.map((g) => g.label)).toEqual(labels);
  });

  it("stacks a day's tasks upwards from the baseline in task id order, each in its task colour", () => {
    const w = week({ 2: { t3: 30, t1: 15 } });
    const sections = buildChart(w, "task").sections;
    expect(sections.map((s) => [s.id, s.x, s.y, s.height])).toEqual([
      ["t1", 72 + 160, 172 - 39, 39],
      ["t3", 72 + 160, 172 - 39 - 78, 78],
    ]);
    expect(sections.every((s) => s.width === CHART.barWidth && s.date === "2025-03-12")).toBe(true);
    expect(sections[0].style).toEqual(taskColorVars("t1"));
    expect(sections.map((s) => s.label)).toEqual([
      `Write notes · ${localDate("2025-03-12")} · 15m`,
      `Answer mail · ${localDate("2025-03-12")} · 30m`,
    ]);
  });

  it("stacks projects in the week's order, leaving out a project without time that day", () => {
    const w = week({ 0: { t3: 20, t1: 10 } });
    const sections = buildChart(w, "project").sections;
    expect(sections.map((s) => [s.id, s.height])).toEqual([
      ["p1", 26],
      [null, 52],
    ]);
    expect(sections[1].style).toEqual(projectColorVars("no-project"));
    expect(sections[1].key).not.toBe(sections[0].key);
  });

  it("names at most three of a project's tasks of the day, most time first, then counts the rest", () => {
    const w = week({ 4: { t1: 10, t2: 40, t4: 10, t5: 5, t3: 60 } });
    const day = w.days[4];
    const [website] = w.projects;
    const date = localDate(day.date);
    expect(projectSectionLabel(w, day, website, 65 * MIN)).toBe(
      `Website · ${date} · 1h 5m · Review: 40m · Budget: 10m · Write notes: 10m · +1 more`,
    );
    expect(projectSectionLabel(w, day, w.projects[2], 60 * MIN)).toBe(`No project · ${date} · 1h · Answer mail: 1h`);
    // Equal times go by title.
    expect(projectDayTasks(w, day, "p1").map((x) => x.task.id)).toEqual(["t2", "t4", "t1", "t5"]);
  });
});

describe("activity and session texts", () => {
  it("leaves entries under a second out of the tables", () => {
    const entry = (label: string, duration_ms: number) => ({ kind: "app" as const, item_id: null, app_id: label, label, duration_ms });
    expect(shownTimeline([entry("a", 999), entry("b", 1000), entry("c", 60_000)]).map((e) => e.label)).toEqual(["b", "c"]);
    expect(shownTimeline([entry("a", 10), entry("b", 500)])).toEqual([]);
  });

  it("reads the activity line", () => {
    expect(activityLine(26 * MIN, 25 * MIN + 59_000, 0)).toBe("Active time 26m · Tracked activity 25m 59s · Idle 0s");
  });

  it.each([
    [null, "—"],
    [0, "0%"],
    [76.92, "77%"],
    [49.5, "50%"],
    [100, "100%"],
  ])("an on-task share of %s reads %s", (pct, text) => {
    expect(percentText(pct)).toBe(text);
  });

  it("describes a session row by its start, outcome and active time", () => {
    const row: SessionRow = {
      id: "s",
      task_id: "t1",
      task_title: "Write notes",
      mode: "open",
      target_minutes: null,
      started_at: Date.UTC(2025, 2, 12, 10),
      ended_at: null,
      outcome: null,
      handoff_note: null,
      active_ms: 90 * MIN,
    };
    expect(sessionMeta(row)).toBe(`${localDateTime(row.started_at)} · In progress · 1h 30m`);
    expect(sessionMeta({ ...row, outcome: "paused" })).toContain(" · Not done yet · ");
  });
});
