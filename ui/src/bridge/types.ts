// Records the back end sends and takes. Their fields belong to the areas that own
// them; the views that use a record give it its full shape.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type Record_ = { [key: string]: unknown };

type Day = string;
type Ms = number;

export type TaskStatus = "todo" | "done" | "archived";

export interface Task {
  id: string;
  title: string;
  project_id: string | null;
  scheduled_date: Day | null;
  day_order: number;
  review_left_date: Day | null;
  overdue_dismissed_for: Day | null;
  recurrence_id: string | null;
  occurrence_date: Day | null;
  notes: string | null;
  status: TaskStatus;
  sort_order: number;
  planned_minutes: number | null;
  next_step: string | null;
  completed_at: Ms | null;
  created_at: Ms;
  updated_at: Ms;
}

export interface Rule {
  freq: "daily" | "weekly" | "monthly";
  interval: number;
  weekdays: number | null;
  month_day: number | null;
  start_date: Day;
  end_date: Day | null;
}

export interface BoardTask extends Task {
  blocked_minutes: number;
  checklist_done: number;
  checklist_total: number;
  recurrence_rule: Rule | null;
}

export type NewTask = Record_;
export type TaskPatch = Record_;
export type ChecklistItem = Record_;
export type ChecklistInput = Record_;

export interface Project {
  id: string;
  name: string;
  notes: string | null;
  color: string;
  status: "active" | "archived";
  sort_order: number;
  created_at: Ms;
  updated_at: Ms;
  open_task_count: number;
}

export type ProjectPatch = Record_;
export type BoardDay = Record_;
export type ScheduleUndo = Record_;
export type DayBlock = Record_;
export type Block = Record_;
export type ReviewChoice = Record_;
export type SessionStatus = Record_;

export type Outcome = "done" | "paused" | "abandoned" | "recovered";

export interface SessionRow {
  id: string;
  task_id: string;
  task_title: string;
  mode: SessionMode;
  target_minutes: number | null;
  started_at: Ms;
  ended_at: Ms | null;
  outcome: Outcome | null;
  handoff_note: string | null;
  active_ms: Ms;
}

export type SessionDetail = Record_;
export type StatsWeek = Record_;

export interface TaskStats {
  id: string;
  title: string;
  project_id: string | null;
  planned_minutes: number | null;
  actual_ms: Ms;
}

export type ItemKind = "open" | "command";
export type TargetKind = "folder" | "file" | "url";

export interface LibraryItem {
  id: string;
  kind: ItemKind;
  app_path: string | null;
  target_kind: TargetKind | null;
  target: string | null;
  label: string | null;
  match_app: string | null;
  created_at: Ms;
  updated_at: Ms;
  name: string;
  used_in: number;
}

export interface WorkspaceItem extends LibraryItem {
  read_only: boolean;
  enabled: boolean;
  sort_order: number;
}

export interface WorkspaceEntryInput {
  item_id: string | null;
  kind: ItemKind;
  app_path: string | null;
  target_kind: TargetKind | null;
  target: string | null;
  label: string | null;
  enabled: boolean;
}

export interface LaunchResult {
  item_id: string;
  label: string;
  result: "launched" | "already_open" | "failed";
  message?: string | null;
}

export interface LaunchRecord {
  launch_id: string;
  task_id: string | null;
  project_id: string | null;
  session_id: string | null;
  results: LaunchResult[];
  pending: { item_id: string; label: string }[];
}

export interface ItemStatus {
  task_id: string | null;
  project_id: string | null;
  item_id: string;
  status: "open" | "not_open" | "unknown";
}

export type OpenWindow = Record_;
export type InstalledApp = Record_;
export type Settings = { [key: string]: Json };

export interface UpdateStatus {
  ready: boolean;
  version: string | null;
}

export type SessionMode = "open" | "pomodoro";
export type IdleAction = "keep" | "pause_from_idle";
export type StopOutcome = "done" | "paused" | "abandoned";
