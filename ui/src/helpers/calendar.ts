// The day calendar's geometry and time rules: 4 pixels a minute, a 15-minute grid.

export const PX_PER_MINUTE = 4;
export const DAY_MINUTES = 1440;
export const GRID_MINUTES = 15;
export const COMPACT_MINUTES = 45;

export interface Range {
  start: number;
  end: number;
}

// Nearest grid line, halves upward (7.5 gives 15, -7.5 gives 0).
export function roundToGrid(minutes: number): number {
  return Math.floor(minutes / GRID_MINUTES + 0.5) * GRID_MINUTES;
}

export function clamp(x: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, x));
}

export function minuteOfDay(now: Date): number {
  return now.getHours() * 60 + now.getMinutes();
}

// "HH:MM" of a minute count; 1440 reads 24:00.
export function timeText(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`;
}

// The minute for a drop without a pointer position: now when today is shown and now is
// in view, else the first visible minute.
export function dropMinute(scrollTop: number, visibleHeight: number, isToday: boolean, nowMinute: number): number {
  const first = scrollTop / PX_PER_MINUTE;
  if (isToday && nowMinute >= first && nowMinute < first + visibleHeight / PX_PER_MINUTE) return nowMinute;
  return first;
}

// A block made from a drop minute and the task's planned minutes (30 without); cut at midnight.
export function newBlockRange(minute: number, plannedMinutes: number | null): Range {
  const start = clamp(roundToGrid(minute), 0, DAY_MINUTES - GRID_MINUTES);
  const length = Math.max(GRID_MINUTES, Math.ceil((plannedMinutes ?? 30) / GRID_MINUTES) * GRID_MINUTES);
  return { start, end: Math.min(DAY_MINUTES, start + length) };
}

export type BlockEdge = "move" | "start" | "end";

// A block moved or resized by a vertical drag of `dy` pixels.
export function moveBlockRange(block: Range, dy: number, edge: BlockEdge): Range {
  const delta = roundToGrid(dy / PX_PER_MINUTE);
  if (edge === "start") return { start: clamp(block.start + delta, 0, block.end - GRID_MINUTES), end: block.end };
  if (edge === "end") return { start: block.start, end: clamp(block.end + delta, block.start + GRID_MINUTES, DAY_MINUTES) };
  const length = block.end - block.start;
  const start = clamp(block.start + delta, 0, DAY_MINUTES - length);
  return { start, end: start + length };
}

// The pomodoro length a block offers: what is left of it when it runs now, else its length.
export function blockPomodoroMinutes(block: Range & { date: string }, today: string, now: Date): number {
  const minute = now.getHours() * 60 + now.getMinutes() + now.getSeconds() / 60;
  const running = block.date === today && block.start <= minute && minute < block.end;
  const remaining = running ? block.end - minute : block.end - block.start;
  return clamp(Math.ceil(remaining), 1, 180);
}

export interface LaneBlock {
  id: string;
  start_minute: number;
  end_minute: number;
}

export interface LaneEntry<B extends LaneBlock> {
  block: B;
  lane: number;
  lanes: number;
}

// Overlapping blocks share the width: each cluster of overlapping blocks gets as many
// lanes as it needs at once, and a lane is reused once its last block has ended.
export function layoutLanes<B extends LaneBlock>(blocks: readonly B[]): LaneEntry<B>[] {
  const sorted = [...blocks].sort(
    (a, b) => a.start_minute - b.start_minute || a.end_minute - b.end_minute || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
  const result: LaneEntry<B>[] = [];
  let cluster: LaneEntry<B>[] = [];
  let laneEnds: number[] = [];
  let clusterEnd = -1;
  const close = () => {
    for (const e of cluster) result.push({ ...e, lanes: laneEnds.length });
    cluster = [];
    laneEnds = [];
  };
  for (const block of sorted) {
    if (block.start_minute >= clusterEnd) close();
    let lane = laneEnds.findIndex((end) => end <= block.start_minute);
    if (lane < 0) {
      lane = laneEnds.length;
      laneEnds.push(0);
    }
    laneEnds[lane] = block.end_minute;
    clusterEnd = cluster.length === 0 ? block.end_minute : Math.max(clusterEnd, block.end_minute);
    cluster.push({ block, lane, lanes: 0 });
  }
  close();
  return result;
}

// "blocked 1h 30m": hours only when whole hours, minutes only when not a whole hour.
export function blockedText(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  const parts: string[] = [];
  if (h > 0) parts.push(`${h}h`);
  if (m > 0) parts.push(`${m}m`);
  return `blocked ${parts.join(" ")}`;
}
