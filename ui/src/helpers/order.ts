export interface Ordered {
  id: string;
  sort_order: number;
}

// Identifiers in the back end's order: by UTF-16 code units, the same for every locale
// (a collation would move "AA" behind "Z" for a Danish user).
export function byCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function byOrder(a: Ordered, b: Ordered): number {
  return a.sort_order - b.sort_order || byCodeUnits(a.id, b.id);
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

export type OrderField = "sort_order" | "day_order";

interface Placeable {
  id: string;
  status: string;
  sort_order: number;
  day_order: number;
}

// The order the page shows for a moved task before the back end answers: the open
// tasks of the list without it, in their order, with it put in front of its "after"
// neighbour (else behind its "before" neighbour, else last), numbered 1024, 2048, ...
export function renumberAround<T extends Placeable>(
  list: readonly T[],
  moved: T,
  beforeId: string | null,
  afterId: string | null,
  field: OrderField,
): T[] {
  const rest = list
    .filter((t) => t.id !== moved.id && t.status === "todo")
    .sort((a, b) => a[field] - b[field] || byCodeUnits(a.id, b.id));
  const after = afterId === null ? -1 : rest.findIndex((t) => t.id === afterId);
  const before = beforeId === null ? -1 : rest.findIndex((t) => t.id === beforeId);
  const at = after >= 0 ? after : before >= 0 ? before + 1 : rest.length;
  rest.splice(at, 0, moved);
  return rest.map((t, i) => ({ ...t, [field]: 1024 * (i + 1) }));
}

// The list with every task that has a copy among `copies` replaced by that copy.
export function replaceById<T extends { id: string }>(list: readonly T[], copies: readonly T[]): T[] {
  const byId = new Map(copies.map((c) => [c.id, c]));
  return list.map((t) => byId.get(t.id) ?? t);
}
