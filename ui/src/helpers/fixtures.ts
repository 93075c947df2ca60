import type { Project, Task, WorkspaceItem } from "../bridge/types";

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
