import { describe, expect, it } from "vitest";
import { visibleRows } from "./windowedRows";

describe("visibleRows", () => {
  // [what, list top, view top, view bottom, pitch, count, start, end]
  const cases: [string, number, number, number, number, number, number, number][] = [
    ["a list at the top of the view", 100, 0, 800, 46, 88_497, 0, 40],
    ["scrolled far down", -46_000, 0, 800, 46, 88_497, 980, 1040],
    ["scrolled to the end", -4_069_000, 0, 800, 46, 88_497, 88_430, 88_497],
    ["a short list", 100, 0, 800, 46, 3, 0, 3],
    ["a list below the view", 5_000, 0, 800, 46, 1_000, 0, 0],
    ["a list above the view", -100_000, 0, 800, 46, 1_000, 1_000, 1_000],
    ["a view that starts lower on the page", 60, 120, 920, 40, 500, 0, 50],
  ];
  it.each(cases)("%s", (_what, listTop, viewTop, viewBottom, pitch, count, start, end) => {
    const r = visibleRows(listTop, viewTop, viewBottom, pitch, count);
    expect(r).toEqual({ start, end });
    // Every row the view shows is drawn.
    const firstShown = Math.max(0, Math.floor((viewTop - listTop) / pitch));
    const lastShown = Math.min(count, Math.ceil((viewBottom - listTop) / pitch));
    if (firstShown < lastShown) {
      expect(r.start).toBeLessThanOrEqual(firstShown);
      expect(r.end).toBeGreaterThanOrEqual(lastShown);
    }
  });
});
