import { useDroppable } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { Task } from "../bridge/types";
import { dragState, isOverZone } from "./dragState";
import type { DragData } from "./rules";
import { guessHeight, shownRange, type Range } from "./window";

// Cards whose place is this far outside the window are not rendered yet.
const MARGIN = { x: 120, y: 240 };
const CARD_GAP = 8;
const NOTHING: Range = { start: 0, end: 0 };
const NO_MARGIN = { x: 0, y: 0 };

// A list of task cards that takes drops; its cards sort vertically. Only the cards in
// and near the window are rendered, with spacers of their measured (or estimated) height
// for the rest, so a long list costs what its visible part costs.
export function DropList<T extends Task>({
  zone,
  data,
  className,
  label,
  estimate = 72,
  renderCard,
}: {
  zone: string;
  data: DragData & { list: readonly T[] };
  className?: string;
  label?: string;
  estimate?: number;
  renderCard: (task: T) => ReactNode;
}) {
  const { setNodeRef } = useDroppable({ id: zone, data });
  const isOver = useStore(dragState, (s) => isOverZone(s, zone));
  const tasks: readonly T[] = data.list;
  const items = useMemo(() => tasks.map((t) => `${zone}:${t.id}`), [zone, tasks]);
  const node = useRef<HTMLUListElement | null>(null);
  const heights = useRef(new Map<string, number>());
  const [range, setRange] = useState<Range>(NOTHING);
  const ref = useCallback(
    (el: HTMLUListElement | null) => {
      node.current = el;
      setNodeRef(el);
    },
    [setNodeRef],
  );

  // Where the list was at its last measure, and the tasks that measure was for.
  const place = useRef<{ rect: DOMRect; tasks: readonly T[] } | null>(null);
  // The cards the last render drew.
  const drawn = useRef<Range>(NOTHING);
  const windowFor = useCallback(
    (rect: DOMRect, margin = MARGIN) =>
      shownRange({
        rect,
        view: { width: window.innerWidth, height: window.innerHeight },
        margin,
        heights: tasks.map((t) => heights.current.get(t.id)),
        estimate: guessHeight(heights.current.values(), estimate),
        gap: CARD_GAP,
      }),
    [tasks, estimate],
  );

  const update = useCallback(() => {
    const el = node.current;
    if (!el) return;
    // A running drag or a focused card keeps what is rendered: neither may lose its card.
    const keep = dragState.getState().dragging || el.contains(document.activeElement);
    const rect = el.getBoundingClientRect();
    place.current = { rect, tasks };
    const next = windowFor(rect);
    setRange((r) => {
      const n = keep && r.end > r.start ? { start: Math.min(r.start, next.start), end: Math.max(r.end, next.end) } : next;
      const same = (a: Range) => n.start === a.start && n.end === a.end;
      // Drawn again also when only a window guessed in the render differs.
      return same(r) && same(drawn.current) ? r : n;
    });
  }, [tasks, windowFor]);

  // Measure what was rendered, then let the window decide again: at once when a card the
  // window shows is missing, else in the next frame, so that cards wanted only in the margin
  // around the window (a guessed height was off) never hold back the frame that shows the rest.
  useLayoutEffect(() => {
    const el = node.current;
    if (!el) return;
    for (const card of el.querySelectorAll<HTMLElement>(":scope > [data-task-id]")) {
      heights.current.set(card.dataset.taskId!, card.offsetHeight);
    }
    const seen = windowFor(el.getBoundingClientRect(), NO_MARGIN);
    const d = drawn.current;
    if (seen.end > seen.start && (seen.start < d.start || seen.end > d.end)) {
      update();
      return;
    }
    const frame = requestAnimationFrame(update);
    return () => cancelAnimationFrame(frame);
  }, [update, range, windowFor]);

  useLayoutEffect(() => watchWindow(update), [update]);

  // Tasks just came to a list that shows none: its window is taken from where the list last
  // was, so the first cards come with this render, not one render and one layout later.
  const last = place.current;
  const shown = range.end <= range.start && last && last.tasks !== tasks ? windowFor(last.rect) : range;
  drawn.current = shown;
  const start = Math.min(shown.start, tasks.length);
  const end = Math.min(shown.end, tasks.length);
  // Kept while only the drag over the list changes: its cards need not render again. Each
  // card is kept too while its task and renderCard stay, so a window that grows or moves
  // renders only the cards it adds.
  const made = useRef<{ render: (task: T) => ReactNode; cards: WeakMap<T, ReactNode> } | null>(null);
  const cards = useMemo(() => {
    if (made.current?.render !== renderCard) made.current = { render: renderCard, cards: new WeakMap() };
    const kept = made.current.cards;
    return tasks.slice(start, end).map((t) => {
      if (!kept.has(t)) kept.set(t, renderCard(t));
      return kept.get(t);
    });
  }, [tasks, start, end, renderCard]);
  const guess = guessHeight(heights.current.values(), estimate);
  const space = (from: number, to: number) => {
    let h = 0;
    for (let i = from; i < to; i++) h += (heights.current.get(tasks[i].id) ?? guess) + CARD_GAP;
    return h - CARD_GAP;
  };
  return (
    <ul
      ref={ref}
      // Takes the focus back from a closed dialog whose card is gone.
      tabIndex={-1}
      aria-label={label}
      className={`task-list task-drop-zone${className ? ` ${className}` : ""}${isOver ? " drop-over" : ""}`}
    >
      <SortableContext id={zone} items={items} strategy={verticalListSortingStrategy}>
        {start > 0 && <li className="list-spacer" aria-hidden="true" style={{ height: space(0, start) }} />}
        {cards}
        {end < tasks.length && <li className="list-spacer" aria-hidden="true" style={{ height: space(end, tasks.length) }} />}
      </SortableContext>
    </ul>
  );
}

// One scroll and resize listener for every list, run once per frame.
const watchers = new Set<() => void>();
let frame = 0;
function onViewChange() {
  if (frame) return;
  frame = requestAnimationFrame(() => {
    frame = 0;
    for (const w of watchers) w();
  });
}

function watchWindow(update: () => void): () => void {
  if (watchers.size === 0) {
    window.addEventListener("scroll", onViewChange, { capture: true, passive: true });
    window.addEventListener("resize", onViewChange);
  }
  watchers.add(update);
  return () => {
    watchers.delete(update);
    if (watchers.size === 0) {
      window.removeEventListener("scroll", onViewChange, { capture: true });
      window.removeEventListener("resize", onViewChange);
    }
  };
}

// A drop target that is not a list (a whole group, a tab button).
export function useDropTarget(id: string, data: DragData) {
  const { setNodeRef } = useDroppable({ id, data });
  const isOver = useStore(dragState, (s) => s.overId === id);
  return { setNodeRef, isOver };
}
