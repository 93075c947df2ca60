import { useLayoutEffect, useRef, useSyncExternalStore, type DependencyList } from "react";
import type { SessionStatus } from "../../bridge/types";
import { sessionStore } from "../../stores/sessionStore";
import { sameBesidesClock } from "./sessionView";

// The shown session for what is drawn around the clock. A tick changes only the clock, so
// it leaves this as it was, and nothing around the clock renders again each second.
export function useSnapshotBesidesClock(): SessionStatus | null {
  const kept = useRef<SessionStatus | null>(null);
  const read = () => {
    const now = sessionStore.getState().snapshot;
    if (!sameBesidesClock(kept.current, now)) kept.current = now;
    return kept.current;
  };
  return useSyncExternalStore(sessionStore.subscribe, read, read);
}

// Calls draw with the shown session's elapsed time now and whenever it changes, without a
// render: a render of the page each second cost the engine several times what drawing the
// new digits does, so the clock and the dot write their own few nodes.
export function useDrawnEachTick(draw: (elapsedMs: number) => void, deps: DependencyList) {
  useLayoutEffect(() => {
    let drawn: number | null = null;
    const step = () => {
      const ms = sessionStore.getState().snapshot?.elapsed_ms ?? 0;
      if (ms === drawn) return;
      drawn = ms;
      draw(ms);
    };
    step();
    return sessionStore.subscribe(step);
  }, deps);
}

// Sets an element's text as a new text node. Changing the shown text node's value instead
// makes the engine run its frame clock for a dozen frames after each tick, in both
// processes: about twice what the new digits themselves cost to draw.
export function setText(el: HTMLElement | null, text: string) {
  if (el && el.textContent !== text) el.textContent = text;
}
