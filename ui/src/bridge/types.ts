// Records the back end sends and takes. Their fields belong to the areas that own
// them; the views that use a record give it its full shape.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type Record_ = { [key: string]: unknown };

export type Task = Record_;
export type BoardTask = Record_;
export type NewTask = Record_;
export type TaskPatch = Record_;
export type ChecklistItem = Record_;
export type ChecklistInput = Record_;
export type Project = Record_;
export type ProjectPatch = Record_;
export type BoardDay = Record_;
export type ScheduleUndo = Record_;
export type DayBlock = Record_;
export type Block = Record_;
export type ReviewChoice = Record_;
export type Rule = Record_;
export type SessionStatus = Record_;
export type SessionRow = Record_;
export type SessionDetail = Record_;
export type StatsWeek = Record_;
export type TaskStats = Record_;
export type WorkspaceItem = Record_;
export type WorkspaceEntryInput = Record_;
export type LaunchRecord = Record_;
export type LibraryItem = Record_;
export type ItemStatus = Record_;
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
