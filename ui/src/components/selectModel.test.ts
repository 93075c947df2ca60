import { describe, expect, it } from "vitest";
import { listPlacement, selectedIndex, selectKey, type KeyInput } from "./selectModel";

const LABELS = ["No project", "Chrome", "Code", "Admin", "calendar"];

describe("selectKey", () => {
  // [key, open, active, selected] → [open, active, chosen]
  const cases: [string, KeyInput, boolean, number, number, boolean, number, number | undefined][] = [
    ["ArrowDown opens at the selected option", { key: "ArrowDown" }, false, 0, 2, true, 2, undefined],
    ["ArrowUp opens at the selected option", { key: "ArrowUp" }, false, 4, 2, true, 2, undefined],
    ["ArrowDown moves down while open", { key: "ArrowDown" }, true, 1, 0, true, 2, undefined],
    ["ArrowDown stops at the last", { key: "ArrowDown" }, true, 4, 0, true, 4, undefined],
    ["ArrowUp stops at the first", { key: "ArrowUp" }, true, 0, 3, true, 0, undefined],
    ["Home opens at the first", { key: "Home" }, false, 3, 3, true, 0, undefined],
    ["End moves to the last", { key: "End" }, true, 1, 1, true, 4, undefined],
    ["Enter chooses the active option", { key: "Enter" }, true, 3, 0, false, 3, 3],
    ["Space chooses the active option", { key: " " }, true, 1, 0, false, 1, 1],
    ["Enter opens a closed list", { key: "Enter" }, false, 0, 2, true, 2, undefined],
    ["Escape closes", { key: "Escape" }, true, 2, 0, false, 2, undefined],
    ["Tab closes", { key: "Tab" }, true, 2, 0, false, 2, undefined],
    ["a letter while closed chooses the next match after the selected", { key: "c" }, false, 0, 1, false, 2, 2],
    ["a letter while closed wraps around", { key: "c" }, false, 0, 4, false, 1, 1],
    ["a letter while open only moves", { key: "A" }, true, 0, 0, true, 3, undefined],
    ["a letter searches from after the active one while open", { key: "c" }, true, 2, 0, true, 4, undefined],
    ["a letter that matches nothing stays", { key: "z" }, true, 2, 0, true, 2, undefined],
    ["a letter with Ctrl is not a search", { key: "c", ctrlKey: true }, false, 0, 0, false, 0, undefined],
    ["a letter with Alt is not a search", { key: "c", altKey: true }, true, 1, 0, true, 1, undefined],
  ];
  it.each(cases)("%s", (_, key, open, active, selected, nextOpen, nextActive, chosen) => {
    const out = selectKey(key, { open, active }, LABELS, selected);
    expect([out.open, out.active, out.choose]).toEqual([nextOpen, nextActive, chosen]);
  });

  it("stops Escape from reaching the dialog only when it closed the list", () => {
    expect(selectKey({ key: "Escape" }, { open: true, active: 0 }, LABELS, 0).stop).toBe(true);
    const closed = selectKey({ key: "Escape" }, { open: false, active: 0 }, LABELS, 0);
    expect(closed.stop).toBeUndefined();
    expect(closed.handled).toBe(false);
  });

  it("leaves Tab to move the focus", () => {
    expect(selectKey({ key: "Tab" }, { open: true, active: 0 }, LABELS, 0).handled).toBe(false);
  });

  it("types Chrome, then Code, on a closed select", () => {
    const first = selectKey({ key: "c" }, { open: false, active: 0 }, LABELS, 0);
    expect(LABELS[first.choose!]).toBe("Chrome");
    const second = selectKey({ key: "c" }, { open: false, active: first.active }, LABELS, first.choose!);
    expect(LABELS[second.choose!]).toBe("Code");
  });
});

describe("selectedIndex", () => {
  it("falls back to the first option for a value no option has", () => {
    const options = [{ value: "a", label: "A" }, { value: "b", label: "B" }];
    expect(selectedIndex(options, "b")).toBe(1);
    expect(selectedIndex(options, "zzz")).toBe(0);
  });
});

describe("listPlacement", () => {
  const trigger = (top: number) => ({ left: 40, top, bottom: top + 32, width: 200 });

  it("opens downward with room below, 4 px under the trigger", () => {
    expect(listPlacement(trigger(100), 900, 5)).toEqual({ left: 40, minWidth: 200, maxHeight: 280, top: 136 });
  });

  it("opens upward near the bottom with 20 options, at most 280 px high", () => {
    const p = listPlacement(trigger(800), 900, 20);
    expect(p.top).toBeUndefined();
    expect(p.bottom).toBe(900 - 800 + 4);
    expect(p.maxHeight).toBe(280);
  });

  it("stays downward when the room above is smaller than below", () => {
    const p = listPlacement(trigger(120), 330, 20);
    // below: 330 - 152 - 8 = 170 < 280 but the top (120) is not further away.
    expect(p.top).toBe(156);
    expect(p.maxHeight).toBe(166);
  });

  it("fits a short list below even when little room is left", () => {
    // Two options want 78 px; 100 px remain below.
    const p = listPlacement(trigger(760), 900, 2);
    expect(p.top).toBe(796);
    expect(p.maxHeight).toBe(96);
  });

  it("limits an upward list to the room above", () => {
    const p = listPlacement(trigger(200), 250, 20);
    expect(p.bottom).toBe(54);
    expect(p.maxHeight).toBe(196);
  });
});
