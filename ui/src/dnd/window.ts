// Which cards of a long list are near enough to the window to be rendered.

export interface Range {
  start: number;
  end: number;
}

export interface WindowInput {
  // The list on screen, its top at its first card.
  rect: { top: number; left: number; right: number; bottom: number };
  view: { width: number; height: number };
  margin: { x: number; y: number };
  // Measured heights per card; undefined for one not measured yet.
  heights: readonly (number | undefined)[];
  estimate: number;
  gap: number;
}

// The height to take for a card not measured yet: the mean of those measured.
export function guessHeight(measured: Iterable<number>, fallback: number): number {
  let sum = 0;
  let count = 0;
  for (const h of measured) {
    sum += h;
    count++;
  }
  return count > 0 ? sum / count : fallback;
}

// The cards [start, end) that overlap the window grown by the margin: none for a list
// beside the window, and always a run without holes.
export function shownRange({ rect, view, margin, heights, estimate, gap }: WindowInput): Range {
  const n = heights.length;
  if (rect.right < -margin.x || rect.left > view.width + margin.x) return { start: 0, end: 0 };
  const top = -margin.y;
  const bottom = view.height + margin.y;
  let y = rect.top;
  let start = n;
  for (let i = 0; i < n; i++) {
    const h = heights[i] ?? estimate;
    if (start === n && y + h >= top) start = i;
    if (y > bottom) return start === n ? { start: 0, end: 0 } : { start, end: i };
    y += h + gap;
  }
  return start === n ? { start: 0, end: 0 } : { start, end: n };
}
