export interface RowRange {
  start: number;
  end: number;
}

// Rows drawn beyond each edge of the view, and the step the range moves by, so that a
// scroll redraws the list every few rows rather than every pixel.
const OVERSCAN = 20;
const STEP = 10;

// The rows [start, end) of a list at `listTop` with rows every `pitch` pixels that a view
// from `viewTop` to `viewBottom` shows, with some to spare on each side.
export function visibleRows(listTop: number, viewTop: number, viewBottom: number, pitch: number, count: number): RowRange {
  const first = Math.floor((viewTop - listTop) / pitch) - OVERSCAN;
  const last = Math.ceil((viewBottom - listTop) / pitch) + OVERSCAN;
  const start = Math.min(count, Math.max(0, Math.floor(first / STEP) * STEP));
  const end = Math.min(count, Math.max(start, Math.ceil(last / STEP) * STEP));
  return { start, end };
}
