// What the session panel, the focus bar and their prompts show for a snapshot.

import type { LaunchRecord, LaunchResult, SessionState, SessionStatus } from "../../bridge/types";

// A snapshot with a session id is an open session, a paused one included.
export function sessionOpen(s: SessionStatus | null): boolean {
  return s !== null && s.session_id !== null;
}

// The main window's caption above the task title.
export function panelCaption(state: SessionState): string {
  if (state === "paused") return "Paused";
  if (state === "launching") return "Opening workspace…";
  return "Working on";
}

// Whether the session dot beside the state text pulses: not while paused, nor with no session.
export function dotPulses(state: SessionState | null): boolean {
  return state === "running" || state === "launching";
}

// Two snapshots that differ at most in the clock, as a tick changes it: what is drawn
// around the clock stays the same.
export function sameBesidesClock(a: SessionStatus | null, b: SessionStatus | null): boolean {
  if (a === b) return true;
  if (a === null || b === null) return false;
  return (
    a.state === b.state &&
    a.session_id === b.session_id &&
    a.task_id === b.task_id &&
    a.task_title === b.task_title &&
    a.task_next_step === b.task_next_step &&
    a.mode === b.mode &&
    a.started_at === b.started_at &&
    a.target_reached === b.target_reached &&
    a.idle_started_at === b.idle_started_at
  );
}

// The focus bar's state text beside its buttons.
export function barStateText(state: SessionState | null): string {
  if (state === "paused") return "Paused";
  if (state === "launching") return "Opening…";
  return "Working";
}

export function showsIdlePrompt(s: SessionStatus | null): boolean {
  return s !== null && s.state === "running" && s.idle_started_at !== null;
}

export function showsPomodoroPrompt(s: SessionStatus | null): boolean {
  return s !== null && s.mode === "pomodoro" && s.target_reached;
}

// The held launch of the shown session, if any.
export function sessionLaunch(launches: readonly LaunchRecord[], s: SessionStatus | null): LaunchRecord | undefined {
  if (!s || s.session_id === null) return undefined;
  return launches.find((l) => l.session_id === s.session_id);
}

// The focus bar shows a launch's summary until its results have been up for 15 seconds.
export function showsLaunchSummary(results: readonly LaunchResult[], seen: readonly LaunchResult[] | null): boolean {
  return results.length > 0 && results !== seen;
}

export type LaunchChoice = "already_open" | "open";

// The held items set to "Open it", in list order.
export function chosenOpenIds(
  pending: readonly { item_id: string }[],
  choices: Readonly<Record<string, LaunchChoice>>,
): string[] {
  return pending.filter((p) => choices[p.item_id] === "open").map((p) => p.item_id);
}

// Whether more than a pixel of a scrolled list is hidden below.
export function hasMoreBelow(scrollHeight: number, clientHeight: number, scrollTop: number): boolean {
  return scrollHeight - clientHeight - Math.max(0, scrollTop) > 1;
}

export function updateNoticeText(version: string | null, current: string | null): string {
  return version && current ? `Velkin ${version} is ready (you have ${current})` : "Update ready";
}

// Installing ends the program, so not while a session is open (or not yet known).
export function updateBlocked(snapshot: SessionStatus | null, attempting: boolean): boolean {
  return attempting || snapshot === null || snapshot.session_id !== null;
}
