// The one drag-and-drop context of the main window: it owns every drag, decides where
// a drop may land, issues the store operation and lets the card settle into place.

import {
  closestCenter,
  closestCorners,
  DndContext,
  DragOverlay,
  KeyboardCode,
  MeasuringStrategy,
  PointerSensor,
  pointerWithin,
  useSensor,
  useSensors,
  type ClientRect,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type KeyboardCoordinateGetter,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { moveBlockRange, newBlockRange, PX_PER_MINUTE } from "../helpers/calendar";
import { dayBlocksStore } from "../stores/dayBlocksStore";
import { tasksStore } from "../stores/tasksStore";
import { weekBoardStore } from "../stores/weekBoardStore";
import { dragState } from "./dragState";
import { clearKeyboardChoice, keyboardChoice, TaskKeyboardSensor } from "./keyboard";
import { dropAction, dropNeighbours, isControlTarget, settleZone, type DragData } from "./rules";
import { endSettle, startSettle } from "./settle";

// A press on a control inside a card or block never starts a drag.
class TaskPointerSensor extends PointerSensor {
  static activators = [
    {
      eventName: "onPointerDown" as const,
      handler: ({ nativeEvent, currentTarget }: ReactPointerEvent) =>
        nativeEvent.isPrimary && nativeEvent.button === 0 && !isControlTarget(nativeEvent.target, currentTarget as Element),
    },
  ];
}

// Space picks up (Enter on a card opens it instead); Space, Enter or Tab drops.
const keyboardCodes = {
  start: [KeyboardCode.Space],
  cancel: [KeyboardCode.Esc],
  end: [KeyboardCode.Space, KeyboardCode.Enter, KeyboardCode.Tab],
};

// Blocks move a grid step per arrow key; cards go to the nearest list in that direction.
const coordinateGetter: KeyboardCoordinateGetter = (event, args) => {
  const data = args.context.active?.data.current as DragData | undefined;
  if (data?.block) {
    const step = 15 * PX_PER_MINUTE;
    const { currentCoordinates: c } = args;
    if (event.code === KeyboardCode.Down) return { ...c, y: c.y + step };
    if (event.code === KeyboardCode.Up) return { ...c, y: c.y - step };
    return undefined;
  }
  return sortableKeyboardCoordinates(event, args);
};

interface Clip {
  top: number;
  left: number;
  right: number;
  bottom: number;
}

// Where a target can be hit: the part of it that its scrolling ancestors leave visible (a
// day column scrolled out of view must not catch drops over the panel beside it), and the
// elements whose scrolling moves it.
interface Sight {
  clip: Clip;
  scrollers: Element[];
}

function sightOf(node: HTMLElement | null): Sight {
  const clip = { top: -Infinity, left: -Infinity, right: Infinity, bottom: Infinity };
  const scrollers: Element[] = [];
  for (let el = node; el; el = el.parentElement) {
    const style = getComputedStyle(el);
    if (!/(auto|scroll|hidden|clip)/.test(style.overflowX + style.overflowY)) continue;
    scrollers.push(el);
    if (el === node) continue;
    const r = el.getBoundingClientRect();
    clip.top = Math.max(clip.top, r.top);
    clip.left = Math.max(clip.left, r.left);
    clip.right = Math.min(clip.right, r.right);
    clip.bottom = Math.min(clip.bottom, r.bottom);
  }
  return { clip, scrollers };
}

// Scroll a list only when the pointer nears its very edge from inside: picking up a card
// in the first visible day must not slide the board, nor carrying one past the board's
// edge to the calendar beside it.
const AUTO_THRESHOLD = { x: 0.06, y: 0.1 };

function pointerInside(el: Element, p: { x: number; y: number } | null): boolean {
  if (!p) return false;
  const r = el === document.scrollingElement ? { left: 0, top: 0, right: innerWidth, bottom: innerHeight } : el.getBoundingClientRect();
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

const previewClass: Record<string, string> = {
  board: "board-card-preview",
  panel: "tasks-panel",
  project: "project-card-preview",
};

interface Shown {
  data: DragData;
  width: number;
}

export function DragController({ children }: { children: ReactNode }) {
  const sensors = useSensors(
    useSensor(TaskPointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(TaskKeyboardSensor, { coordinateGetter, keyboardCodes }),
  );
  const source = useRef<DragData | null>(null);
  const pointerY = useRef<number | null>(null);
  const pointerAt = useRef<{ x: number; y: number } | null>(null);
  // Where the board stood when the drag began: a card carried past its edge to the
  // calendar or the panel leaves the board where the user had it.
  const boardAt = useRef<[Element, number][]>([]);
  const autoScroll = useMemo(
    () => ({ threshold: AUTO_THRESHOLD, canScroll: (el: Element) => pointerInside(el, pointerAt.current) }),
    [],
  );
  const keyboard = useRef(false);
  const clips = useRef(new Map<string | number, Clip>());
  // The elements whose scrolling moves the targets seen so far.
  const scrollers = useRef(new Set<Element>());
  // The library's rectangles read every scroll ancestor's offset again for each side asked
  // for, many times per move; their sides change only when one of those scrolls, so each
  // is read once per scroll position (and window size), kept in `boxesAt`.
  const boxes = useRef(new WeakMap<ClientRect, ClientRect>());
  const boxesAt = useRef("");
  // The targets the clips were taken for: a target added or gone (a list that grew, the
  // calendar opened under the drag) takes them again, as laid out now.
  const clipsFor = useRef<unknown>(null);
  const [shown, setShown] = useState<Shown | null>(null);

  useEffect(() => () => endSettle(), []);

  const collisionDetection: CollisionDetection = useCallback((args) => {
    const src = source.current ?? undefined;
    const candidates = args.droppableContainers.filter((c) => dropAction(src, c.data.current as DragData) !== null);
    const pointer = args.pointerCoordinates;
    pointerY.current = pointer ? pointer.y : null;
    pointerAt.current = pointer;
    if (!pointer) {
      const found = closestCorners({ ...args, droppableContainers: candidates });
      const choice = keyboardChoice();
      const first = found.find((c) => c.id === choice);
      return first ? [first, ...found.filter((c) => c !== first)] : found;
    }
    // Only a target whose visible part holds the pointer can be hit: leaving the others out
    // first spares reading every rectangle's scroll offsets on every move.
    if (clipsFor.current !== args.droppableContainers) {
      clipsFor.current = args.droppableContainers;
      clips.current.clear();
      scrollers.current.clear();
      boxesAt.current = "";
    }
    const inSight = candidates.filter((c) => {
      // A card is clipped as its list is: one clip per list, not one per card.
      const list = (c.data.current?.sortable as { containerId?: string } | undefined)?.containerId;
      const key = list ?? c.id;
      let clip = clips.current.get(key);
      if (!clip) {
        const node = list !== undefined ? (args.droppableContainers.find((d) => d.id === list)?.node.current ?? null) : null;
        const sight = sightOf(node ?? c.node.current);
        clip = sight.clip;
        clips.current.set(key, clip);
        for (const el of sight.scrollers) scrollers.current.add(el);
      }
      return pointer.x >= clip.left && pointer.x <= clip.right && pointer.y >= clip.top && pointer.y <= clip.bottom;
    });
    let at = `${innerWidth},${innerHeight},${scrollX},${scrollY}`;
    for (const el of scrollers.current) at += `,${el.scrollLeft},${el.scrollTop}`;
    if (at !== boxesAt.current) {
      boxesAt.current = at;
      boxes.current = new WeakMap();
    }
    const rects = new Map<UniqueIdentifier, ClientRect>();
    for (const c of inSight) {
      const rect = args.droppableRects.get(c.id);
      if (!rect) continue;
      let box = boxes.current.get(rect);
      if (!box) {
        box = { top: rect.top, left: rect.left, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height };
        boxes.current.set(rect, box);
      }
      rects.set(c.id, box);
    }
    const hits = pointerWithin({ ...args, droppableContainers: inSight, droppableRects: rects });
    const cards = candidates.filter((c) => (c.data.current as DragData).task && hits.some((h) => h.id === c.id));
    // Over cards, land between them rather than on the list around them.
    if (cards.length > 0) return closestCenter({ ...args, droppableContainers: cards, droppableRects: rects });
    return hits;
  }, []);

  function onDragStart(e: DragStartEvent) {
    endSettle();
    clearKeyboardChoice();
    clips.current.clear();
    scrollers.current.clear();
    boxesAt.current = "";
    boardAt.current = [...document.querySelectorAll(".board-scroll")].map((el) => [el, el.scrollLeft]);
    const data = e.active.data.current as DragData;
    source.current = data;
    keyboard.current = e.activatorEvent instanceof KeyboardEvent;
    dragState.setState({ dragging: true, overId: null, overList: null });
    setShown(data.task ? { data, width: e.active.rect.current.initial?.width ?? 240 } : null);
  }

  function onDragOver(e: DragOverEvent) {
    const over = e.over;
    const list = (over?.data.current?.sortable as { containerId?: string } | undefined)?.containerId;
    dragState.setState({ overId: over ? String(over.id) : null, overList: list ?? null });
  }

  function restoreBoard() {
    for (const [el, left] of boardAt.current) el.scrollLeft = left;
  }

  function finish() {
    clearKeyboardChoice();
    source.current = null;
    pointerY.current = null;
    pointerAt.current = null;
    dragState.setState({ dragging: false, overId: null, overList: null });
    setShown(null);
  }

  function onDragEnd(e: DragEndEvent) {
    const src = source.current;
    const y = pointerY.current;
    const previewNode = document.querySelector<HTMLElement>(".drag-preview");
    finish();
    const { over, active } = e;
    if ((over?.data.current as DragData | undefined)?.surface !== "board") restoreBoard();
    if (!src || !over) return;
    if (weekBoardStore.getState().busy || dayBlocksStore.getState().busy || tasksStore.getState().planningBusy) return;
    const target = over.data.current as DragData;

    if (target.surface === "calendar") {
      if (src.block) {
        const range = moveBlockRange(
          { start: src.block.start_minute, end: src.block.end_minute },
          e.delta.y,
          src.edge ?? "move",
        );
        void dayBlocksStore.getState().update(src.block.id, range.start, range.end);
      } else if (src.task && src.task.status === "todo" && target.date) {
        const minute =
          y !== null && target.gridTop ? (y - target.gridTop()) / PX_PER_MINUTE : (target.calendarMinute?.() ?? 0);
        const range = newBlockRange(minute, src.task.planned_minutes);
        void dayBlocksStore.getState().create(src.task.id, target.date, range.start, range.end);
      }
      return;
    }
    const task = src.task;
    if (!task || target.surface === "calendar-tab") return;
    const action = dropAction(src, target);
    if (!action) return;

    const from = active.data.current?.sortable as { containerId: string; index: number } | undefined;
    const to = over.data.current?.sortable as { containerId: string; index: number } | undefined;
    const sameList = from !== undefined && to !== undefined && from.containerId === to.containerId;
    const n = dropNeighbours(target.list, task, from?.index, to?.index, sameList);
    if (n.unchanged && src.surface === target.surface) return;

    const zone = settleZone(action, task, target);
    if (previewNode && zone) startSettle(previewNode, task.id, zone, keyboard.current);

    const board = weekBoardStore.getState();
    const tasks = tasksStore.getState();
    if (action === "schedule" && target.date) {
      void board.schedule(task.id, target.date, n.beforeId, n.afterId);
    } else if (action === "unschedule") {
      void board.schedule(task.id, null, null, null);
    } else if (action === "move") {
      void tasks.reorder(task.id, n.beforeId, n.afterId, target.projectId ?? null).then(() => board.refresh());
    } else if (action === "reorder") {
      void tasks.reorder(task.id, n.beforeId, n.afterId).then(() => board.refresh());
    }
  }

  const data = shown?.data;
  const unscheduled = data?.surface === "panel" && data.task?.scheduled_date === null;
  return (
    <DndContext
      sensors={sensors}
      collisionDetection={collisionDetection}
      measuring={{ droppable: { strategy: MeasuringStrategy.WhileDragging } }}
      autoScroll={autoScroll}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={() => {
        restoreBoard();
        finish();
      }}
    >
      {children}
      <DragOverlay dropAnimation={null}>
        {data ? (
          <div
            className={`drag-preview ${previewClass[data.surface] ?? ""}${unscheduled ? " unscheduled" : ""}`}
            style={{ width: shown.width }}
            inert
            aria-hidden="true"
          >
            <div className="task-row task-card">{data.preview}</div>
          </div>
        ) : null}
      </DragOverlay>
      <StatusToast />
    </DndContext>
  );
}

// Planning failures and the Undo of a move that removed time blocks.
function StatusToast() {
  const boardError = useStore(weekBoardStore, (s) => s.error);
  const tasksError = useStore(tasksStore, (s) => s.error);
  const undo = useStore(weekBoardStore, (s) => s.undo);
  const boardBusy = useStore(weekBoardStore, (s) => s.busy);
  const blocksBusy = useStore(dayBlocksStore, (s) => s.busy);
  const planning = useStore(tasksStore, (s) => s.planningBusy);
  const error = boardError ?? tasksError;
  if (error === null && undo === null) return null;
  const disabled = boardBusy || blocksBusy || planning;
  return (
    <div className="board-toast" role="status">
      {error !== null && <span className="error">{error}</span>}
      {undo !== null && (
        <>
          <span>Moved task; its previous time blocks were removed.</span>
          <button type="button" disabled={disabled} onClick={() => void weekBoardStore.getState().restore()}>
            Undo
          </button>
          <button
            type="button"
            className="icon-button toast-dismiss"
            aria-label="Dismiss Undo"
            disabled={disabled}
            onClick={() => weekBoardStore.getState().dismissUndo()}
          >
            ×
          </button>
        </>
      )}
    </div>
  );
}
