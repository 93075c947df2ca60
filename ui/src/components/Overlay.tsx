import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useModalFocus } from "./modalFocus";

// Escape closes the frame opened last: every open frame pushes its dismiss action
// here; one key listener, installed with the first frame, serves them all.
const dismissStack: { current: () => void }[] = [];
let keyListenerInstalled = false;

function onKeyDown(e: KeyboardEvent) {
  if (e.key !== "Escape" || dismissStack.length === 0) return;
  e.preventDefault();
  dismissStack[dismissStack.length - 1].current();
}

export function Overlay({ label, onDismiss, children }: { label: string; onDismiss: () => void; children: ReactNode }) {
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  const frame = useRef<HTMLDivElement>(null);
  useModalFocus(frame);

  useEffect(() => {
    if (!keyListenerInstalled) {
      keyListenerInstalled = true;
      document.addEventListener("keydown", onKeyDown);
    }
    const entry = { current: () => dismiss.current() };
    dismissStack.push(entry);
    return () => {
      const i = dismissStack.lastIndexOf(entry);
      if (i >= 0) dismissStack.splice(i, 1);
    };
  }, []);

  return createPortal(
    <div
      ref={frame}
      tabIndex={-1}
      className="overlay"
      role="dialog"
      aria-modal="true"
      aria-label={label}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) dismiss.current();
      }}
    >
      {children}
    </div>,
    document.body,
  );
}
