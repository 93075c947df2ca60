// React's scheduler hands its work to a later task through setImmediate where there is one,
// else through a message port. In the desktop's engine a port's message travels through the
// engine's network process and back, waking three threads of two processes for every render
// the scheduler runs; a message the window posts to itself stays in the page's own process.
// So the page gets a setImmediate made of such messages, before the scheduler is loaded.

interface MessageWindow {
  setImmediate?: unknown;
  addEventListener(type: "message", listener: (e: MessageEvent) => void, capture: boolean): void;
  postMessage(message: unknown, targetOrigin: string): void;
}

export const IMMEDIATE_MESSAGE = "velkin:immediate";

// Installs it unless the window has its own; answers whether it did.
export function installImmediate(win: MessageWindow): boolean {
  if (typeof win.setImmediate === "function") return false;
  const queue: (() => void)[] = [];
  win.addEventListener(
    "message",
    (e) => {
      if (e.source !== win || e.data !== IMMEDIATE_MESSAGE) return;
      e.stopImmediatePropagation();
      queue.shift()?.();
    },
    true,
  );
  win.setImmediate = (run: () => void) => {
    queue.push(run);
    win.postMessage(IMMEDIATE_MESSAGE, "*");
  };
  return true;
}

if (typeof window !== "undefined") installImmediate(window as unknown as MessageWindow);
