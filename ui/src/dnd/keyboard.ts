// Keyboard drags of task cards across lists. The library's sortable keyboard handling
// knows up and down within a list; sideways it scrolls the board instead of moving the
// card, so a card could never reach another day. Here Left and Right go to the next day
// of the board (past Sunday or Monday, to the nearest list in that direction), bring it
// into view, and land beside the card at the same height.

import {
  KeyboardCode,
  KeyboardSensor,
  type ClientRect,
  type DroppableContainer,
  type KeyboardSensorProps,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import { byCodeUnits } from "../helpers/order";
import { dropAction, type DragData } from "./rules";

interface Point {
  x: number;
  y: number;
}

// The parts of the library's sensor that this one builds on.
interface SensorParts {
  props: KeyboardSensorProps;
  referenceCoordinates: Point | undefined;
  listeners: { add(event: string, handler: (e: Event) => void): void };
  handleKeyDown: (e: Event) => void;
  handleMove: (e: Event, coordinates: Point) => void;
  detach: () => void;
}

// The target the last sideways step chose. Closest corners alone could not find a large
// target (the calendar) under a card-sized rectangle, so the collision check puts it first.
let chosen: UniqueIdentifier | null = null;

export function keyboardChoice(): UniqueIdentifier | null {
  return chosen;
}

export function clearKeyboardChoice() {
  chosen = null;
}

export class TaskKeyboardSensor extends KeyboardSensor {
  constructor(props: KeyboardSensorProps) {
    super(props);
    const self = this as unknown as SensorParts;
    const base = self.handleKeyDown;
    const baseDetach = self.detach;
    let ended = false;
    // The library adds its key listener a turn late, so a drag that ended within that turn
    // would keep one on the document, ending the next drag at its first key: once ended,
    // the listener does nothing but remove itself.
    self.detach = () => {
      ended = true;
      baseDetach.call(self);
    };
    self.handleKeyDown = (event: Event) => {
      if (ended) {
        event.currentTarget?.removeEventListener("keydown", self.handleKeyDown);
        return;
      }
      // The key that picked the card up is still on its way up the document.
      if (event === self.props.event) return;
      if (event instanceof KeyboardEvent && moveSideways(self, event)) return;
      chosen = null;
      base(event);
    };
    // Listening at once (the library waits a turn): a key pressed right after the pick-up
    // must not be lost.
    self.listeners.add("keydown", self.handleKeyDown);
  }
}

function moveSideways(self: SensorParts, event: KeyboardEvent): boolean {
  if (event.code !== KeyboardCode.Left && event.code !== KeyboardCode.Right) return false;
  const { active, context } = self.props;
  const source = context.current.active?.data.current as DragData | undefined;
  if (!source?.task) return false;
  event.preventDefault();
  const from = context.current.collisionRect ?? rectOf(context.current.draggableNodes.get(active)?.node.current);
  if (!from) return true;
  const target = sidewaysTarget(
    source,
    [...context.current.droppableContainers.getEnabled()],
    context.current.over?.data.current as DragData | undefined,
    active,
    from,
    event.code === KeyboardCode.Right ? 1 : -1,
  );
  if (!target) return true;
  chosen = target.id;
  const current = { x: from.left, y: from.top };
  self.referenceCoordinates ??= current;
  self.handleMove(event, { x: target.x - self.referenceCoordinates.x, y: target.y - self.referenceCoordinates.y });
  return true;
}

function rectOf(node: HTMLElement | null | undefined): ClientRect | null {
  return node ? node.getBoundingClientRect() : null;
}

const SAME_COLUMN_PX = 2;

// Where the dragged card goes for one step sideways: the top-left corner of the card (or
// the empty list) it lands on, after its list was scrolled into view.
export function sidewaysTarget(
  source: DragData,
  containers: DroppableContainer[],
  over: DragData | undefined,
  activeId: UniqueIdentifier,
  from: ClientRect,
  direction: 1 | -1,
): (Point & { id: UniqueIdentifier }) | null {
  const usable = containers.filter((c) => c.id !== activeId && c.node.current && dropAction(source, c.data.current as DragData) !== null);
  // The Calendar tab opens the calendar by being hovered, which a key press cannot do.
  const lists = usable.filter((c) => !(c.data.current as DragData).task && (c.data.current as DragData).surface !== "calendar-tab");

  // On the board the next list is the next day's, wherever the board has scrolled to.
  const here = over ?? source;
  let list: DroppableContainer | undefined;
  if (here.surface === "board" && here.date) {
    const days = lists
      .filter((c) => (c.data.current as DragData).surface === "board")
      .sort((a, b) => byCodeUnits(String((a.data.current as DragData).date), String((b.data.current as DragData).date)));
    const at = days.findIndex((c) => (c.data.current as DragData).date === here.date);
    list = at >= 0 ? days[at + direction] : undefined;
  }
  if (!list) {
    // Otherwise the nearest list in that direction among those in sight.
    const beside = lists
      .map((c) => ({ c, r: visibleRect(c.node.current!) }))
      .filter(({ r }) => r !== null && (direction > 0 ? r.left > from.left + SAME_COLUMN_PX : r.left < from.left - SAME_COLUMN_PX))
      .sort((a, b) => Math.abs(a.r!.left - from.left) - Math.abs(b.r!.left - from.left) || Math.abs(a.r!.top - from.top) - Math.abs(b.r!.top - from.top));
    list = beside[0]?.c;
  }
  if (!list) return null;

  const node = list.node.current!;
  reveal(node);
  const zone = String(list.id);
  // Beside the card at the same height, else on the list itself.
  let best: { id: UniqueIdentifier; rect: DOMRect; d: number } | null = null;
  for (const c of usable) {
    const sortable = c.data.current?.sortable as { containerId?: string } | undefined;
    if (sortable?.containerId !== zone) continue;
    const rect = c.node.current!.getBoundingClientRect();
    const d = Math.abs(rect.top - from.top);
    if (!best || d < best.d) best = { id: c.id, rect, d };
  }
  if (best) return { id: best.id, x: best.rect.left, y: best.rect.top };
  // An empty list or the calendar: its top-left corner in sight.
  const seen = visibleRect(node) ?? node.getBoundingClientRect();
  return { id: list.id, x: seen.left, y: seen.top };
}

// The part of an element its scrolling ancestors leave in view, or null when none.
function visibleRect(node: HTMLElement): { left: number; top: number } | null {
  const r = node.getBoundingClientRect();
  let left = r.left;
  let right = r.right;
  let top = r.top;
  let bottom = r.bottom;
  for (let el = node.parentElement; el; el = el.parentElement) {
    const style = getComputedStyle(el);
    if (!/(auto|scroll|hidden|clip)/.test(style.overflowX + style.overflowY)) continue;
    const c = el.getBoundingClientRect();
    left = Math.max(left, c.left);
    right = Math.min(right, c.right);
    top = Math.max(top, c.top);
    bottom = Math.min(bottom, c.bottom);
  }
  return right > left && bottom > top ? { left, top } : null;
}

// Scrolls the sideways-scrolling ancestors so that the whole width of the list shows.
function reveal(node: HTMLElement) {
  for (let el = node.parentElement; el; el = el.parentElement) {
    if (el.scrollWidth <= el.clientWidth || !/(auto|scroll)/.test(getComputedStyle(el).overflowX)) continue;
    const r = node.getBoundingClientRect();
    const c = el.getBoundingClientRect();
    if (r.right > c.right) el.scrollLeft += Math.min(r.right - c.right, r.left - c.left);
    else if (r.left < c.left) el.scrollLeft -= c.left - r.left;
  }
}
