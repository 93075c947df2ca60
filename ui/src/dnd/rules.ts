// What a drag may do: which targets take which sources, between which neighbours a
// card lands, and which list it settles into.

import type { ReactNode } from "react";
import type { DayBlock, Task } from "../bridge/types";
import type { BlockEdge } from "../helpers/calendar";

export type Surface = "board" | "panel" | "project" | "calendar" | "calendar-tab";

// The data a draggable or a drop target carries. `projectId` absent means "not set at
// all" (the Overdue list, the Tasks tab button); null is the No project list.
export interface DragData {
  surface: Surface;
  list: readonly Task[];
  date?: string;
  projectId?: string | null;
  task?: Task;
  block?: DayBlock;
  edge?: BlockEdge;
  preview?: ReactNode;
  calendarMinute?: () => number;
  // The calendar grid's top edge on screen, for drops with a pointer position.
  gridTop?: () => number;
}

export type DropAction = "block-update" | "reveal-calendar" | "block-create" | "schedule" | "unschedule" | "move" | "reorder";

export const dayZone = (date: string) => `day:${date}`;
export const projectZone = (projectId: string | null) => `project:${projectId ?? "none"}`;
export const panelGroupZone = (projectId: string | null) => `panel:group:${projectId ?? "none"}`;
export const panelListZone = (projectId: string | null, part: "scheduled" | "unscheduled") =>
  `panel:${projectId ?? "none"}:${part}`;
export const OVERDUE_ZONE = "panel:overdue";
export const CALENDAR_DAY = "calendar-day";
export const CALENDAR_TAB = "calendar-tab";
export const TASKS_TAB = "tasks-tab";

export function dropAction(source: DragData | undefined, target: DragData | undefined): DropAction | null {
  if (!source || !target) return null;
  if (source.block) return target.surface === "calendar" ? "block-update" : null;
  const task = source.task;
  if (!task || task.status !== "todo") return null;
  if (target.surface === "calendar-tab") return "reveal-calendar";
  if (target.surface === "calendar") return "block-create";
  if (target.surface === "board") return "schedule";
  if (source.surface === "board" && target.surface === "panel") return "unschedule";
  if (source.surface === "panel" && target.surface === "panel" && target.projectId !== undefined) return "move";
  if (source.surface === "project" && target.surface === "project" && target.projectId === (task.project_id ?? null)) {
    return "reorder";
  }
  return null;
}

export interface Neighbours {
  beforeId: string | null;
  afterId: string | null;
  unchanged: boolean;
}

// Where a dropped task lands among the open tasks of the target list. Positions are
// sortable indexes: of the dragged card, and of the card under the drop (absent for an
// empty list or a target that is not a list).
export function dropNeighbours(
  list: readonly Task[],
  task: Task,
  sourcePos: number | undefined,
  targetPos: number | undefined,
  sameList: boolean,
): Neighbours {
  let result: Task[];
  if (sameList && sourcePos !== undefined && targetPos !== undefined) {
    result = [...list];
    const [moved] = result.splice(sourcePos, 1);
    result.splice(targetPos, 0, moved);
  } else {
    result = list.filter((t) => t.id !== task.id);
    result.splice(targetPos ?? result.length, 0, task);
  }
  const open = result.filter((t) => t.status === "todo");
  const at = open.findIndex((t) => t.id === task.id);
  const before = at > 0 ? open[at - 1].id : null;
  const after = at >= 0 && at + 1 < open.length ? open[at + 1].id : null;
  const was = list.filter((t) => t.status === "todo").map((t) => t.id);
  const unchanged = was.length === open.length && was.every((id, i) => id === open[i].id);
  return { beforeId: before, afterId: after, unchanged };
}

// The list a dropped card will show up in, for the settle animation.
export function settleZone(action: DropAction, task: Task, target: DragData): string | null {
  switch (action) {
    case "schedule":
      return target.date === undefined ? null : dayZone(target.date);
    case "reorder":
      return projectZone(task.project_id);
    case "unschedule":
      return panelListZone(task.project_id, "unscheduled");
    case "move":
      return panelListZone(target.projectId ?? null, task.scheduled_date === null ? "unscheduled" : "scheduled");
    default:
      return null;
  }
}

// A press on a control inside a card or block is left to that control.
const CONTROLS = "button, input, select, textarea, label, a, [role='dialog'], dialog, [data-task-control]";

export function isControlTarget(target: EventTarget | null, card: Element | null): boolean {
  if (!(target instanceof Element)) return false;
  // Portalled content (a popover, a dialog) is outside the card but still a control.
  for (let el: Element | null = target; el !== null && el !== card; el = el.parentElement) {
    if (el.matches(CONTROLS)) return true;
  }
  return false;
}
