import { describe, expect, it } from "vitest";
import { barHeight, HeightReporter, KEEPS_PRESS, startsWindowDrag } from "./focusBar";

describe("the focus bar's height", () => {
  it.each([
    [71.2, 72],
    [72, 72],
    [130.01, 131],
    [400.5, 401],
    [0, 72],
    [Number.NaN, 72],
    [Number.POSITIVE_INFINITY, 72],
    [undefined, 72],
    [null, 72],
  ])("a measured %s is sent as %i", (measured, sent) => {
    expect(barHeight(measured)).toBe(sent);
  });

  it("sends a height once, and again only when it changes", () => {
    const sent: number[] = [];
    const r = new HeightReporter((h) => sent.push(h));
    for (const h of [71.2, 72, 96.4, 96.9, 97, 72]) r.report(h);
    expect(sent).toEqual([72, 97, 72]);
  });
});

// An element stand-in: the chain of tags from the pressed element up to the bar.
function pressed(...chain: string[]) {
  const keeps = KEEPS_PRESS.split(",").map((s) => s.trim());
  return { closest: (sel: string) => (sel === KEEPS_PRESS ? (chain.find((tag) => keeps.includes(tag)) ?? null) : null) };
}

describe("moving the window from the bar", () => {
  it.each([
    ["the title", 0, pressed("p", "header", "section"), true],
    ["the bar's padding", 0, pressed("section"), true],
    ["the Pause button", 0, pressed("button", "div", "section"), false],
    ["the icon inside the Open button", 0, pressed("svg", "button", "div", "section"), false],
    ["a launch choice", 0, pressed("input", "label", "div", "section"), false],
    ["a choice's text", 0, pressed("label", "div", "section"), false],
    ["a link", 0, pressed("a", "p", "section"), false],
    ["the title with the secondary button", 2, pressed("p", "header", "section"), false],
    ["nothing known", 0, null, false],
  ])("a press on %s", (_what, button, target, drags) => {
    expect(startsWindowDrag(button, target)).toBe(drags);
  });
});
