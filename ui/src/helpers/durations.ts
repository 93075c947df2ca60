import type { Outcome, SessionRow, TaskStats } from "../bridge/types";

const HOUR = 3_600_000;

export function durationText(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / 1000);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const parts: string[] = [];
  if (h) parts.push(`${h}h`);
  if (m) parts.push(`${m}m`);
  if (s) parts.push(`${s}s`);
  return parts.length ? parts.join(" ") : "0s";
}

export function clockText(ms: number): string {
  const total = Math.floor(Math.max(0, ms) / 1000);
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

export function chartMax(ms: number): number {
  return ms <= HOUR ? HOUR : Math.ceil(ms / HOUR) * HOUR;
}

export function chartLabel(ms: number): string {
  if (ms >= HOUR) return `${(ms / HOUR).toFixed(1).replace(/\.0$/, "")}h`;
  return `${Math.round(ms / 60_000)}m`;
}

export function planText(stats: Pick<TaskStats, "planned_minutes" | "actual_ms">): string {
  const actual = stats.actual_ms;
  if (stats.planned_minutes === null || stats.planned_minutes === undefined) return durationText(actual);
  const planned = stats.planned_minutes * 60_000;
  const difference = durationText(Math.abs(actual - planned));
  const comparison =
    actual > planned
      ? `took longer than planned by ${difference}`
      : actual < planned
        ? `${difference} under plan`
        : "At plan";
  return `${durationText(actual)} total · ${durationText(planned)} planned · ${comparison}`;
}

const OUTCOMES: Record<Outcome, string> = {
  done: "Done",
  paused: "Not done yet",
  abandoned: "Stopped",
  recovered: "Recovered",
};

export function outcomeText(outcome: Outcome | null): string {
  return outcome === null ? "In progress" : (OUTCOMES[outcome] ?? String(outcome));
}

export function modeText(row: Pick<SessionRow, "mode" | "target_minutes">): string {
  return row.mode === "pomodoro" ? `Pomodoro (${row.target_minutes}m)` : "Open";
}
