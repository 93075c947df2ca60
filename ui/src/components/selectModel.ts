// The custom select's rules without the DOM: which option a key makes active or
// chooses, and where the list opens.

export interface SelectOption {
  value: string;
  label: string;
  // A project palette key: the option shows that colour's dot.
  color?: string;
}

export const LIST_MAX_PX = 280;
export const OPTION_PX = 34;
export const LIST_PAD_PX = 10;
export const KEEP_FREE_PX = 8;
export const GAP_PX = 4;

export function selectedIndex(options: readonly SelectOption[], value: string): number {
  const i = options.findIndex((o) => o.value === value);
  return i < 0 ? 0 : i;
}

export interface KeyInput {
  key: string;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

// What a key on the trigger does: `active` the new active option while open, `open`
// the new open state, `choose` an option to choose (which also closes the list).
export interface KeyOutcome {
  handled: boolean;
  open: boolean;
  active: number;
  choose?: number;
  // Escape on an open list: the key must not reach the dialog underneath.
  stop?: boolean;
}

export function selectKey(
  key: KeyInput,
  state: { open: boolean; active: number },
  labels: readonly string[],
  selected: number,
): KeyOutcome {
  const { open, active } = state;
  const last = labels.length - 1;
  const stay: KeyOutcome = { handled: false, open, active };
  if (labels.length === 0) return stay;
  switch (key.key) {
    case "ArrowDown":
      return open ? { handled: true, open, active: Math.min(active + 1, last) } : { handled: true, open: true, active: selected };
    case "ArrowUp":
      return open ? { handled: true, open, active: Math.max(active - 1, 0) } : { handled: true, open: true, active: selected };
    case "Home":
      return { handled: true, open: true, active: 0 };
    case "End":
      return { handled: true, open: true, active: last };
    case "Enter":
    case " ":
      return open ? { handled: true, open: false, active, choose: active } : { handled: true, open: true, active: selected };
    case "Escape":
      return open ? { handled: true, open: false, active, stop: true } : stay;
    case "Tab":
      return open ? { handled: false, open: false, active } : stay;
  }
  if ([...key.key].length !== 1 || key.ctrlKey || key.altKey || key.metaKey) return stay;
  const found = searchFrom(labels, key.key, (open ? active : selected) + 1);
  if (found < 0) return { handled: true, open, active };
  return open ? { handled: true, open, active: found } : { handled: true, open: false, active: found, choose: found };
}

// The first label starting with the character, looking forward from `start` and wrapping.
export function searchFrom(labels: readonly string[], char: string, start: number): number {
  const c = char.toLocaleLowerCase();
  for (let n = 0; n < labels.length; n++) {
    const i = (start + n) % labels.length;
    if (labels[i].toLocaleLowerCase().startsWith(c)) return i;
  }
  return -1;
}

export interface Placement {
  left: number;
  minWidth: number;
  maxHeight: number;
  // Downward the list's top edge; upward its bottom edge's distance from the window's bottom.
  top?: number;
  bottom?: number;
}

export function listPlacement(
  trigger: { left: number; top: number; bottom: number; width: number },
  windowHeight: number,
  optionCount: number,
): Placement {
  const below = windowHeight - trigger.bottom - KEEP_FREE_PX;
  const wanted = Math.min(LIST_MAX_PX, optionCount * OPTION_PX + LIST_PAD_PX);
  const upward = below < wanted && trigger.top > below;
  const room = upward ? trigger.top : below;
  const maxHeight = Math.min(LIST_MAX_PX, room - GAP_PX);
  const base = { left: trigger.left, minWidth: trigger.width, maxHeight };
  return upward ? { ...base, bottom: windowHeight - trigger.top + GAP_PX } : { ...base, top: trigger.bottom + GAP_PX };
}
