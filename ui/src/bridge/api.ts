// The command client: one function per command the page may invoke. Top-level
// argument keys are camelCase; records inside them are the back end's snake_case.

import { getTransport } from "./transport";
import type * as T from "./types";

function call<R>(command: string, args?: Record<string, unknown>): Promise<R> {
  return getTransport().invoke(command, args) as Promise<R>;
}

type Id = string;
type Maybe<V> = V | null;

export const api = {
  // Tasks, checklists and projects
  tasksList: () => call<T.BoardTask[]>("tasks_list"),
  tasksListCompleted: (before: Maybe<number> = null) => call<T.Task[]>("tasks_list_completed", { before }),
  taskCreate: (input: T.NewTask) => call<T.Task>("task_create", { input }),
  taskUpdate: (id: Id, patch: T.TaskPatch) => call<T.Task>("task_update", { id, patch }),
  taskDelete: (id: Id) => call<null>("task_delete", { id }),
  taskReorder: (id: Id, beforeId: Maybe<Id>, afterId: Maybe<Id>) =>
    call<T.Task>("task_reorder", { id, beforeId, afterId }),
  taskMoveProject: (id: Id, projectId: Maybe<Id>, beforeId: Maybe<Id>, afterId: Maybe<Id>) =>
    call<T.Task>("task_move_project", { id, projectId, beforeId, afterId }),
  taskComplete: (id: Id) => call<T.Task>("task_complete", { id }),
  taskUncomplete: (id: Id) => call<T.Task>("task_uncomplete", { id }),
  taskChecklist: (taskId: Id) => call<T.ChecklistItem[]>("task_checklist", { taskId }),
  taskChecklistSave: (taskId: Id, items: T.ChecklistInput[]) =>
    call<T.ChecklistItem[]>("task_checklist_save", { taskId, items }),
  checklistItemSetDone: (id: Id, done: boolean) => call<T.ChecklistItem>("checklist_item_set_done", { id, done }),
  projectsList: () => call<T.Project[]>("projects_list"),
  projectCreate: (name: string) => call<T.Project>("project_create", { name }),
  projectUpdate: (id: Id, patch: T.ProjectPatch) => call<T.Project>("project_update", { id, patch }),
  projectDelete: (id: Id) => call<null>("project_delete", { id }),
  projectReorder: (id: Id, beforeId: Maybe<Id>, afterId: Maybe<Id>) =>
    call<T.Project>("project_reorder", { id, beforeId, afterId }),

  // Week board, time blocks, review and repeat rules
  boardWeek: (startDate: string) => call<T.BoardDay[]>("board_week", { startDate }),
  taskSchedule: (id: Id, date: Maybe<string>, beforeId: Maybe<Id>, afterId: Maybe<Id>) =>
    call<T.ScheduleAnswer>("task_schedule", { id, date, beforeId, afterId }),
  tasksDismissOverdue: (ids: Id[]) => call<null>("tasks_dismiss_overdue", { ids }),
  timeBlocksDay: (date: string) => call<T.DayBlock[]>("time_blocks_day", { date }),
  timeBlockCreate: (taskId: Id, date: string, startMinute: number, endMinute: number) =>
    call<{ block: T.Block; task: T.Task; undo: T.ScheduleUndo | null }>("time_block_create", {
      taskId,
      date,
      startMinute,
      endMinute,
    }),
  timeBlockUpdate: (id: Id, startMinute: number, endMinute: number) =>
    call<T.Block>("time_block_update", { id, startMinute, endMinute }),
  timeBlockDelete: (id: Id) => call<null>("time_block_delete", { id }),
  timeBlocksRestore: (taskId: Id, date: Maybe<string>, blocks: T.ScheduleUndo) =>
    call<T.Task>("time_blocks_restore", { taskId, date, blocks }),
  reviewPending: () => call<T.Task[]>("review_pending"),
  reviewApply: (choices: T.ReviewChoice[]) => call<null>("review_apply", { choices }),
  recurrenceGet: (taskId: Id) => call<T.Rule | null>("recurrence_get", { taskId }),
  recurrenceSet: (taskId: Id, rule: T.Rule | null) => call<T.Rule | null>("recurrence_set", { taskId, rule }),
  recurrenceUpdateTemplate: (taskId: Id) => call<null>("recurrence_update_template", { taskId }),

  // Focus sessions and statistics
  sessionCurrent: () => call<T.SessionStatus>("session_current"),
  sessionStart: (taskId: Id, mode: T.SessionMode, targetMinutes: Maybe<number> = null) =>
    call<T.SessionStatus>("session_start", { taskId, mode, targetMinutes }),
  sessionPause: () => call<T.SessionStatus>("session_pause"),
  sessionResume: () => call<T.SessionStatus>("session_resume"),
  sessionKeepGoing: () => call<T.SessionStatus>("session_keep_going"),
  sessionIdleResponse: (sessionId: Id, idleStartedAt: number, action: T.IdleAction) =>
    call<T.SessionStatus>("session_idle_response", { sessionId, idleStartedAt, action }),
  sessionStop: (outcome: T.StopOutcome, handoffNote: Maybe<string>) =>
    call<T.SessionStatus>("session_stop", { outcome, handoffNote }),
  sessionsList: (taskId: Maybe<Id> = null) => call<T.SessionRow[]>("sessions_list", { taskId }),
  sessionDetail: (sessionId: Id) => call<T.SessionDetail>("session_detail", { sessionId }),
  statsWeek: (startDate: string) => call<T.StatsWeek>("stats_week", { startDate }),
  statsTask: (taskId: Id) => call<T.TaskStats>("stats_task", { taskId }),

  // Items, workspaces and launching
  workspaceGet: (taskId: Id) => call<T.WorkspaceItem[]>("workspace_get", { taskId }),
  workspaceSave: (taskId: Id, entries: T.WorkspaceEntryInput[]) =>
    call<T.WorkspaceItem[]>("workspace_save", { taskId, entries }),
  workspaceOpen: (taskId: Id) => call<T.LaunchRecord>("workspace_open", { taskId }),
  projectWorkspaceGet: (projectId: Id) => call<T.WorkspaceItem[]>("project_workspace_get", { projectId }),
  projectWorkspaceSave: (projectId: Id, entries: T.WorkspaceEntryInput[]) =>
    call<T.WorkspaceItem[]>("project_workspace_save", { projectId, entries }),
  projectWorkspaceOpen: (projectId: Id) => call<T.LaunchRecord>("project_workspace_open", { projectId }),
  launchPending: () => call<T.LaunchRecord[]>("launch_pending"),
  launchResolve: (launchId: Id, openItemIds: Id[]) =>
    call<T.LaunchRecord>("launch_resolve", { launchId, openItemIds }),
  itemLibrary: () => call<T.LibraryItem[]>("item_library"),
  itemDelete: (itemId: Id) => call<null>("item_delete", { itemId }),
  itemsStatus: (taskIds: Id[], projectIds: Id[] = []) => call<T.ItemStatus[]>("items_status", { taskIds, projectIds }),

  // Application core
  settingsGet: () => call<T.Settings>("settings_get"),
  settingsSet: (key: string, value: T.Json) => call<null>("settings_set", { key, value }),
  dataExport: () => call<boolean>("data_export"),
  dataDeleteAll: () => call<null>("data_delete_all"),

  // Desktop integration
  openWindowsList: () => call<T.OpenWindow[]>("open_windows_list"),
  installedApps: () => call<T.InstalledApp[]>("installed_apps"),
  appIcon: (path: string) => call<string | null>("app_icon", { path }),

  // Desktop shell
  resizeFocusBar: (height: number) => call<null>("focusbar_resize", { height }),
  appOpen: () => call<null>("app_open"),
  sessionRequestStop: () => call<string>("session_request_stop"),
  sessionHandoffPending: () => call<string | null>("session_handoff_pending"),
  sessionHandoffDismiss: (sessionId: Id) => call<null>("session_handoff_dismiss", { sessionId }),
  appQuitPending: () => call<string | null>("app_quit_pending"),
  appQuitDismiss: (sessionId: Id) => call<null>("app_quit_dismiss", { sessionId }),
  appStopAndQuit: (sessionId: Id) => call<null>("app_stop_and_quit", { sessionId }),
  updateStatus: () => call<T.UpdateStatus>("update_status"),
  updateInstall: () => call<boolean>("update_install"),
};

export type Api = typeof api;
