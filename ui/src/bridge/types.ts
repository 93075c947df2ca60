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

export interface NewTask {
  title: string;
  project_id?: string | null;
  scheduled_date?: Day | null;
  notes?: string | null;
  next_step?: string | null;
  planned_minutes?: number | null;
}

// A key left out leaves the field unchanged; null clears it.
export interface TaskPatch {
  title?: string;
  notes?: string | null;
  project_id?: string | null;
  scheduled_date?: Day | null;
  next_step?: string | null;
  planned_minutes?: number | null;
}

export interface ChecklistItem {
  id: string;
  task_id: string;
  text: string;
  done: boolean;
  sort_order: number;
  created_at: Ms;
  updated_at: Ms;
}

export interface ChecklistInput {
  id?: string;
  text: string;
  done: boolean;
}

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

export interface ProjectPatch {
  name?: string;
  color?: string;
  status?: "active" | "archived";
  notes?: string | null;
}

export interface BoardDay {
  date: Day;
  tasks: BoardTask[];
}

export interface Block {
  id: string;
  task_id: string;
  date: Day;
  start_minute: number;
  end_minute: number;
  created_at: Ms;
  updated_at: Ms;
}

export interface DayBlock extends Block {
  task: Task;
  project_color: string;
}

export interface ScheduleUndo {
  previous_date: Day | null;
  previous_order: number;
  previous_review_date: Day | null;
  expected_date: Day | null;
  expected_order: number;
  expected_blocks: Block[];
  blocks: Block[];
}

// The answer of a schedule change, kept for Undo when it removed blocks.
export interface ScheduleAnswer {
  task: Task;
  undo: ScheduleUndo;
}

export type ReviewAction = "today" | "leave" | "unschedule";

export interface ReviewChoice {
  task_id: string;
  action: ReviewAction;
}

export type SessionState = "idle" | "launching" | "running" | "paused";

export interface SessionStatus {
  state: SessionState;
  session_id: string | null;
  task_id: string | null;
  task_title: string | null;
  task_next_step: string | null;
  mode: SessionMode | null;
  started_at: Ms | null;
  target_ms: Ms | null;
  elapsed_ms: Ms;
  target_reached: boolean;
  idle_started_at: Ms | null;
}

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

export interface TimelineEntry {
  kind: "app" | "item" | "idle";
  item_id: string | null;
  app_id: string | null;
  label: string;
  duration_ms: Ms;
}

// What the tracker saw of one task on one day, or of one session.
export interface Activity {
  timeline: TimelineEntry[];
  tracked_ms: Ms;
  idle_ms: Ms;
  on_task_pct: number | null;
}

export interface SessionDetail extends Activity {
  session: SessionRow;
}

export interface StatsDay {
  date: Day;
  total_ms: Ms;
  tasks: { task_id: string; active_ms: Ms; activity: Activity }[];
  projects: { project_id: string | null; active_ms: Ms }[];
}

export interface StatsTask {
  id: string;
  title: string;
  project_id: string | null;
  planned_minutes: number | null;
  actual_ms: Ms;
  week_ms: Ms;
}

export interface StatsProject {
  id: string | null;
  name: string;
  color: string;
  week_ms: Ms;
  actual_ms: Ms;
}

export interface StatsWeek {
  start_date: Day;
  days: StatsDay[];
  tasks: StatsTask[];
  projects: StatsProject[];
  sessions: { session: SessionRow; on_task_pct: number | null }[];
}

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

export interface DetectedTarget {
  kind: TargetKind;
  value: string;
  confidence: "exact" | "guess";
  alternatives?: string[];
}

export interface OpenWindow {
  app_id: string;
  app_path: string;
  app_name: string;
  title: string;
  detected: DetectedTarget | null;
  draft: WorkspaceEntryInput;
}

export interface InstalledApp {
  name: string;
  app_path: string;
}
export type Settings = { [key: string]: Json };

export interface UpdateStatus {
  ready: boolean;
  version: string | null;
}

export type SessionMode = "open" | "pomodoro";
export type IdleAction = "keep" | "pause_from_idle";
export type StopOutcome = "done" | "paused" | "abandoned";
