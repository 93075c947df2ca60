import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { visibleRows, type RowRange } from "./windowedRows";

// Rows drawn before the first measure: more than a tall window shows.
const FIRST_ROWS = 60;

// A list of rows of one height of which only those near the scrolled-to part are in the
// document: tens of thousands of rows draw as fast as a screenful. The list keeps the
// height of all of them, so the scroll bar and everything below it stay where they were.
export function WindowedList<T>({
  items,
  className,
  renderRow,
}: {
  items: readonly T[];
  className: string;
  renderRow: (item: T) => ReactNode;
}) {
  const list = useRef<HTMLUListElement>(null);
  const pitch = useRef(0);
  const [range, setRange] = useState<RowRange>({ start: 0, end: FIRST_ROWS });
  const count = items.length;

  const measure = useCallback(() => {
    const el = list.current;
    if (!el) return;
    const row = el.firstElementChild as HTMLElement | null;
    if (row && row.offsetHeight > 0) {
      pitch.current = row.offsetHeight + (parseFloat(getComputedStyle(el).rowGap) || 0);
    }
    if (pitch.current <= 0) return;
    const view = scroller(el)?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight };
    const next = visibleRows(el.getBoundingClientRect().top, view.top, view.bottom, pitch.current, count);
    setRange((r) => (r.start === next.start && r.end === next.end ? r : next));
  }, [count]);

  useLayoutEffect(measure, [measure, items]);

  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const area = scroller(el);
    let frame = 0;
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), measure()));
    };
    const target: HTMLElement | Window = area ?? window;
    target.addEventListener("scroll", later, { passive: true });
    window.addEventListener("resize", later);
    const observer = new ResizeObserver(later);
    if (area) observer.observe(area);
    return () => {
      cancelAnimationFrame(frame);
      target.removeEventListener("scroll", later);
      window.removeEventListener("resize", later);
      observer.disconnect();
    };
  }, [measure]);

  const start = Math.min(range.start, count);
  const end = Math.min(Math.max(range.end, start), count);
  const p = pitch.current;
  return (
    <ul ref={list} className={className} style={p > 0 ? { paddingTop: start * p, paddingBottom: (count - end) * p } : undefined}>
      {items.slice(start, end).map(renderRow)}
    </ul>
  );
}

// The nearest ancestor that scrolls; none when the page itself does.
function scroller(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if (y === "auto" || y === "scroll") return p;
  }
  return null;
}
