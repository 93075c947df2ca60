import type { BoardTask, DayBlock, Project, SessionStatus, Task, WorkspaceItem } from "../bridge/types";

export function task(id: string, fields: Partial<Task> = {}): Task {
  return {
    id,
    title: id,
    project_id: null,
    scheduled_date: null,
    day_order: 0,
    review_left_date: null,
    overdue_dismissed_for: null,
    recurrence_id: null,
    occurrence_date: null,
    notes: null,
    status: "todo",
    sort_order: 1024,
    planned_minutes: null,
    next_step: null,
    completed_at: null,
    created_at: 0,
    updated_at: 0,
    ...fields,
  };
}

export function project(id: string, fields: Partial<Project> = {}): Project {
  return {
    id,
    name: id.toUpperCase(),
    notes: null,
    color: "blue",
    status: "active",
    sort_order: 1024,
    created_at: 0,
    updated_at: 0,
    open_task_count: 0,
    ...fields,
  };
}

export function item(id: string, fields: Partial<WorkspaceItem> = {}): WorkspaceItem {
  return {
    read_only: false,
    id,
    kind: "open",
    app_path: null,
    target_kind: "folder",
    target: `/work/${id}`,
    label: null,
    match_app: null,
    created_at: 0,
    updated_at: 0,
    name: id,
    enabled: true,
    sort_order: 1024,
    used_in: 1,
    ...fields,
  };
}

export function boardTask(id: string, fields: Partial<BoardTask> = {}): BoardTask {
  return {
    ...task(id),
    blocked_minutes: 0,
    checklist_done: 0,
    checklist_total: 0,
    recurrence_rule: null,
    ...fields,
  };
}

export function dayBlock(id: string, fields: Partial<DayBlock> = {}): DayBlock {
  return {
    id,
    task_id: "t",
    date: "2024-03-05",
    start_minute: 540,
    end_minute: 600,
    created_at: 0,
    updated_at: 0,
    task: task("t"),
    project_color: "no-project",
    ...fields,
  };
}

export function session(fields: Partial<SessionStatus> = {}): SessionStatus {
  return {
    state: "running",
    session_id: "s1",
    task_id: "t",
    task_title: "T",
    task_next_step: null,
    mode: "open",
    started_at: 0,
    target_ms: null,
    elapsed_ms: 0,
    target_reached: false,
    idle_started_at: null,
    ...fields,
  };
}

export const IDLE: SessionStatus = {
  state: "idle",
  session_id: null,
  task_id: null,
  task_title: null,
  task_next_step: null,
  mode: null,
  started_at: null,
  target_ms: null,
  elapsed_ms: 0,
  target_reached: false,
  idle_started_at: null,
};
