export interface Ordered {
  id: string;
  sort_order: number;
}

export function byOrder(a: Ordered, b: Ordered): number {
  return a.sort_order - b.sort_order || a.id.localeCompare(b.id);
}

export function projectRoute(projectId: string): string {
  return `project:${projectId}`;
}

export function findInEither<T extends { id: string }>(first: readonly T[], second: readonly T[], id: string): T | undefined {
  return first.find((r) => r.id === id) ?? second.find((r) => r.id === id);
}

export const VISIBLE_CHECK_MS = 60_000;

// Runs the callback now when visible, on focus, on becoming visible, and every minute
// while the page both has focus and is visible. Answers the stop function.
export function whileVisible(callback: () => void): () => void {
  const visible = () => document.visibilityState === "visible";
  if (visible()) callback();
  const onFocus = () => callback();
  const onVisibility = () => {
    if (visible()) callback();
  };
  window.addEventListener("focus", onFocus);
  document.addEventListener("visibilitychange", onVisibility);
  const timer = setInterval(() => {
    if (visible() && document.hasFocus()) callback();
  }, VISIBLE_CHECK_MS);
  return () => {
    window.removeEventListener("focus", onFocus);
    document.removeEventListener("visibilitychange", onVisibility);
    clearInterval(timer);
  };
}
