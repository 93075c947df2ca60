import { useLayoutEffect, useState, type RefObject } from "react";

// The keyboard stays in the modal frame on top: the page behind it (the app and any frame
// under it) is inert, Tab and Shift+Tab wrap around inside it, and when it closes the
// focus goes back to what opened it, or, when that is gone or disabled, to the nearest
// element around it that still takes the focus (its card, the card's list, the pane).

const frames: HTMLElement[] = [];
// What this module made inert, so it never wakes up what was inert for another reason.
const inerted = new Set<Element>();
let tabListenerInstalled = false;

function shown(el: HTMLElement): boolean {
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
}

// Can take the focus from a script (tabindex -1 included).
function focusable(el: Element): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected || el.closest("[inert]") || el.matches(":disabled")) return false;
  return (el.tabIndex >= 0 || el.hasAttribute("tabindex")) && shown(el);
}

function tabbables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>("a[href], button, input, select, textarea, summary, [tabindex]")).filter(
    (el) => el.tabIndex >= 0 && focusable(el),
  );
}

// Everything beside the top frame and beside each of its ancestors is behind it (a frame
// need not sit directly in the body).
function updateInert() {
  const top = frames[frames.length - 1];
  const behind = new Set<Element>();
  for (let el: Element | null = top ?? null; el && el !== document.body; el = el.parentElement) {
    for (const sibling of Array.from(el.parentElement?.children ?? [])) if (sibling !== el) behind.add(sibling);
  }
  for (const el of inerted) {
    if (!behind.has(el) || !el.isConnected) {
      el.removeAttribute("inert");
      inerted.delete(el);
    }
  }
  for (const el of behind) {
    if (!el.hasAttribute("inert")) {
      el.setAttribute("inert", "");
      inerted.add(el);
    }
  }
}

function onTab(e: KeyboardEvent) {
  const top = frames[frames.length - 1];
  if (e.key !== "Tab" || top === undefined || e.defaultPrevented) return;
  const stops = tabbables(top);
  const i = stops.indexOf(document.activeElement as HTMLElement);
  let next: HTMLElement | undefined;
  if (stops.length === 0) next = top;
  else if (e.shiftKey && i <= 0) next = stops[stops.length - 1];
  else if (!e.shiftKey && (i === -1 || i === stops.length - 1)) next = stops[0];
  if (next) {
    e.preventDefault();
    next.focus();
  }
}

function restore(path: Element[]): HTMLElement | null {
  for (const el of path) {
    if (focusable(el)) {
      el.focus({ preventScroll: true });
      return el;
    }
  }
  return null;
}

// A dialog often closes just before the lists it changed are drawn again (a deleted task's
// card goes a moment later): when the element given the focus goes that way, the focus
// moves on up the path, until the person moves it.
let stopFollowing = () => {};
function restoreAndFollow(path: Element[]) {
  stopFollowing();
  let holder = restore(path);
  if (!holder) return;
  const observer = new MutationObserver(() => {
    if (holder && !holder.isConnected && (document.activeElement === null || document.activeElement === document.body)) {
      holder = restore(path);
      if (!holder) stopFollowing();
    }
  });
  const stop = () => {
    observer.disconnect();
    window.removeEventListener("pointerdown", stop, true);
    window.removeEventListener("keydown", stop, true);
    stopFollowing = () => {};
  };
  observer.observe(document.body, { childList: true, subtree: true });
  window.addEventListener("pointerdown", stop, true);
  window.addEventListener("keydown", stop, true);
  stopFollowing = stop;
}

// Makes the element a modal frame while it is mounted. Call it in the render of the
// component that shows the frame: the opener is what has the focus when it first renders.
export function useModalFocus(frame: RefObject<HTMLElement | null>) {
  // The opener and its ancestors, kept now: once the frame closes the opener may be gone.
  const [path] = useState(() => {
    const p: Element[] = [];
    for (let el = document.activeElement; el !== null && el !== document.body; el = el.parentElement) p.push(el);
    return p;
  });

  useLayoutEffect(() => {
    const el = frame.current;
    if (!el) return;
    if (!tabListenerInstalled) {
      tabListenerInstalled = true;
      window.addEventListener("keydown", onTab, true);
    }
    frames.push(el);
    updateInert();
    // The frame's own first field takes the focus where it asks for it (autoFocus runs
    // before this); else the frame holds it, so nothing behind keeps it.
    if (!el.contains(document.activeElement)) el.focus({ preventScroll: true });
    return () => {
      const i = frames.lastIndexOf(el);
      const wasTop = i === frames.length - 1;
      if (i >= 0) frames.splice(i, 1);
      updateInert();
      // Only once the frame has left the page: a remount that keeps it (React's strict
      // mode in development) must not take the focus out of it.
      if (wasTop) queueMicrotask(() => !el.isConnected && restoreAndFollow(path));
    };
  }, [frame, path]);
}
