import { describe, expect, it } from "vitest";
import { IMMEDIATE_MESSAGE, installImmediate } from "./immediate";

// A window whose posted messages wait until `deliver`, as a page's tasks do.
function fakeWindow() {
  const listeners: ((e: MessageEvent) => void)[] = [];
  const posted: unknown[] = [];
  const win: {
    setImmediate: unknown;
    addEventListener: (type: "message", f: (e: MessageEvent) => void) => void;
    postMessage: (message: unknown) => void;
    deliver: (message: unknown, source?: unknown) => boolean;
    posted: unknown[];
  } = {
    setImmediate: undefined,
    addEventListener: (_type: "message", f: (e: MessageEvent) => void) => listeners.push(f),
    postMessage: (message: unknown) => posted.push(message),
    deliver(message: unknown, source: unknown = win) {
      let stopped = false;
      const e = { data: message, source, stopImmediatePropagation: () => (stopped = true) } as unknown as MessageEvent;
      for (const f of listeners) if (!stopped) f(e);
      return stopped;
    },
    posted,
  };
  return win;
}

describe("setImmediate from messages the window posts to itself", () => {
  it("runs each callback in a later task, in order, and leaves other messages to the page", () => {
    const win = fakeWindow();
    expect(installImmediate(win)).toBe(true);
    const ran: string[] = [];
    const immediate = win.setImmediate as (f: () => void) => void;
    immediate(() => ran.push("a"));
    immediate(() => ran.push("b"));
    expect(ran).toEqual([]);
    expect(win.posted).toEqual([IMMEDIATE_MESSAGE, IMMEDIATE_MESSAGE]);
    expect(win.deliver("the page's own")).toBe(false);
    expect(win.deliver(IMMEDIATE_MESSAGE, {})).toBe(false);
    expect(ran).toEqual([]);
    expect(win.deliver(IMMEDIATE_MESSAGE)).toBe(true);
    expect(ran).toEqual(["a"]);
    win.deliver(IMMEDIATE_MESSAGE);
    expect(ran).toEqual(["a", "b"]);
  });

  it("keeps a setImmediate the window already has", () => {
    const own = () => {};
    const win = { ...fakeWindow(), setImmediate: own };
    expect(installImmediate(win)).toBe(false);
    expect(win.setImmediate).toBe(own);
  });
});
