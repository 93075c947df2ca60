import { getTransport } from "./transport";

// The label of the window running the page ("main" or "focusbar").
export function currentWindowLabel(): string {
  return getTransport().windowLabel();
}

export function currentPlatform(): string {
  return getTransport().platform();
}

export function appVersion(): string {
  return getTransport().appVersion();
}

let drawnReported = false;

// After the first render: the frame it drew is painted once the next animation frame's
// callbacks have run, so the report goes out from a task queued there.
export function reportFirstFrame(): void {
  if (drawnReported) return;
  drawnReported = true;
  requestAnimationFrame(() => setTimeout(() => getTransport().drawn?.(), 0));
}

// Starts moving the window with the pressed pointer (the focus bar only).
export async function startDragging(): Promise<void> {
  const t = getTransport();
  if (!t.shell) throw "window dragging is not available";
  await t.shell("start_dragging");
}
