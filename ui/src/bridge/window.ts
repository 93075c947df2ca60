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

// Starts moving the window with the pressed pointer (the focus bar only).
export async function startDragging(): Promise<void> {
  const t = getTransport();
  if (!t.shell) throw "window dragging is not available";
  await t.shell("start_dragging");
}
