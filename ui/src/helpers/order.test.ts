import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { byOrder, findInEither, projectRoute, renumberAround, whileVisible } from "./order";

describe("ordering and keys", () => {
  it("orders by sort_order, then by id", () => {
    const list = [
      { id: "b", sort_order: 2 },
      { id: "c", sort_order: 1 },
      { id: "a", sort_order: 2 },
      { id: "d", sort_order: -1 },
    ];
    expect([...list].sort(byOrder).map((x) => x.id)).toEqual(["d", "c", "a", "b"]);
  });

  it("breaks ties by the ids' code units, as the back end does, in every locale", () => {
    // A Danish collation sorts "AA" after "Z"; ids are no words.
    const danish = new Intl.Collator("da");
    const spy = vi.spyOn(String.prototype, "localeCompare").mockImplementation(function (this: string, other: string) {
      return danish.compare(this, other);
    });
    try {
      const ids = (list: string[]) => list.map((id) => ({ id, sort_order: 1 })).sort(byOrder).map((x) => x.id);
      expect(ids(["01ZZZ", "01AAZ"])).toEqual(["01AAZ", "01ZZZ"]);
      expect(ids(["a", "B"])).toEqual(["B", "a"]);
      const t = (id: string, order: number) => ({ id, status: "todo", sort_order: order, day_order: order });
      const renumbered = renumberAround([t("01ZZZ", 5), t("01AAZ", 5)], t("m", 9), null, null, "sort_order");
      expect(renumbered.map((x) => x.id)).toEqual(["01AAZ", "01ZZZ", "m"]);
    } finally {
      spy.mockRestore();
    }
  });

  it("builds project routes and looks in the first list first", () => {
    expect(projectRoute("01ABC")).toBe("project:01ABC");
    const first = [{ id: "x", from: 1 }];
    const second = [
      { id: "x", from: 2 },
      { id: "y", from: 2 },
    ];
    expect(findInEither(first, second, "x")?.from).toBe(1);
    expect(findInEither(first, second, "y")?.from).toBe(2);
    expect(findInEither(first, second, "z")).toBeUndefined();
  });
});

// A document and window with the few members whileVisible reads.
class FakePage {
  visibilityState: "visible" | "hidden" = "visible";
  focused = true;
  listeners = new Map<string, Set<() => void>>();
  target() {
    return {
      addEventListener: (e: string, f: () => void) => {
        if (!this.listeners.has(e)) this.listeners.set(e, new Set());
        this.listeners.get(e)!.add(f);
      },
      removeEventListener: (e: string, f: () => void) => this.listeners.get(e)?.delete(f),
    };
  }
  fire(e: string) {
    for (const f of this.listeners.get(e) ?? []) f();
  }
  count() {
    return [...this.listeners.values()].reduce((n, s) => n + s.size, 0);
  }
}

describe("whileVisible", () => {
  let page: FakePage;
  beforeEach(() => {
    vi.useFakeTimers();
    page = new FakePage();
    const doc = Object.defineProperties(page.target(), {
      visibilityState: { get: () => page.visibilityState },
      hasFocus: { value: () => page.focused },
    });
    vi.stubGlobal("document", doc);
    vi.stubGlobal("window", page.target());
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("runs now, on focus, on becoming visible and every minute while focused and visible", () => {
    const calls: string[] = [];
    let why = "start";
    const stop = whileVisible(() => calls.push(why));
    why = "focus";
    page.fire("focus");
    why = "hidden";
    page.visibilityState = "hidden";
    page.fire("visibilitychange");
    why = "timer while hidden";
    vi.advanceTimersByTime(60_000);
    why = "visible";
    page.visibilityState = "visible";
    page.fire("visibilitychange");
    why = "timer";
    vi.advanceTimersByTime(59_999);
    vi.advanceTimersByTime(1);
    why = "timer without focus";
    page.focused = false;
    vi.advanceTimersByTime(60_000);
    expect(calls).toEqual(["start", "focus", "visible", "timer"]);
    stop();
    page.focused = true;
    page.fire("focus");
    vi.advanceTimersByTime(120_000);
    expect(calls).toHaveLength(4);
    expect(page.count()).toBe(0);
  });

  it("does not run at once in a hidden page", () => {
    page.visibilityState = "hidden";
    let n = 0;
    const stop = whileVisible(() => n++);
    expect(n).toBe(0);
    stop();
  });
});

describe("renumberAround", () => {
  const t = (id: string, order: number, status = "todo") => ({ id, status, sort_order: order, day_order: order });
  const ids = (list: { id: string; sort_order: number }[]) => list.map((x) => `${x.id}${x.sort_order}`);
  const list = [t("c", 3000), t("a", 1000), t("b", 2000), t("done", 1500, "done")];
  it.each([
    // before, after, result
    ["a", "b", ["a1024", "m2048", "b3072", "c4096"]],
    [null, "a", ["m1024", "a2048", "b3072", "c4096"]],
    ["c", null, ["a1024", "b2048", "c3072", "m4096"]],
    [null, null, ["a1024", "b2048", "c3072", "m4096"]],
    ["gone", "b", ["a1024", "m2048", "b3072", "c4096"]], // the after neighbour decides
    ["b", "gone", ["a1024", "b2048", "m3072", "c4096"]], // else the before neighbour
    ["done", null, ["a1024", "b2048", "c3072", "m4096"]], // tasks not open are left out
  ])("between %s and %s", (before, after, result) => {
    expect(ids(renumberAround(list, t("m", 0), before, after, "sort_order"))).toEqual(result);
  });
  it("moves a task already in the list and orders ties by id", () => {
    const tied = [t("b", 5), t("a", 5), t("m", 1)];
    const out = renumberAround(tied, t("m", 1), "b", null, "day_order");
    expect(out.map((x) => [x.id, x.day_order])).toEqual([
      ["a", 1024],
      ["b", 2048],
      ["m", 3072],
    ]);
    expect(out[0].sort_order).toBe(5); // only the given field changes
  });
});
