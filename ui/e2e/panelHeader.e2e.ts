import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { settled } from "./harness";
import { core, browser, TODAY, createTask, openMain, useMainWindow } from "./mainWindow";

useMainWindow();

// Creates that many tasks, a few dozen at a time.
async function many(n: number, input: (i: number) => Record<string, unknown>) {
  for (let i = 0; i < n; i += 50) {
    await Promise.all(Array.from({ length: Math.min(50, n - i) }, (_, k) => createTask(input(i + k))));
  }
}

// The controls of the panel's header that are cut: outside the panel or the window, a
// label clipped, or a badge outside its tab (a corner badge, as on the collapsed panel,
// outside the panel).
async function cutControls(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const panel = document.querySelector(".right-panel")!.getBoundingClientRect();
    const outside = (r: DOMRect, box: DOMRect) => r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.right > innerWidth + 0.5;
    const cut: string[] = [];
    for (const el of Array.from(document.querySelectorAll<HTMLElement>(".panel-bar button"))) {
      const r = el.getBoundingClientRect();
      const name = el.getAttribute("aria-label") ?? "?";
      if (outside(r, panel)) cut.push(`${name}: ${r.left.toFixed(1)}–${r.right.toFixed(1)} in ${panel.left.toFixed(1)}–${panel.right.toFixed(1)}`);
      for (const part of Array.from(el.querySelectorAll<HTMLElement>(".badge, .overdue-badge, .nav-label"))) {
        const p = part.getBoundingClientRect();
        if (p.width === 0) continue;
        const box = getComputedStyle(part).position === "absolute" ? panel : r;
        if (outside(p, box)) cut.push(`${name}: ${part.className} sticks out`);
        else if (part.scrollWidth > part.clientWidth + 0.5) cut.push(`${name}: ${part.className} clipped`);
      }
    }
    return cut;
  });
}

// Until the panels' width transitions have run.
async function transitionsDone(page: Page) {
  await page.evaluate(() => Promise.allSettled(document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.finished)));
}

describe("the planning panel's header", () => {
  it("keeps its tabs and collapse button whole at every window width with large counts", async () => {
    await many(491, (i) => ({ title: `Someday ${i}` }));
    await many(1004, (i) => ({ title: `Late ${i}`, scheduled_date: i % 2 ? "2025-03-03" : "2025-02-24" }));
    const page = await openMain();
    await page.getByRole("tab", { name: "Tasks, 491 unscheduled" }).getByLabel("1004 overdue").waitFor();
    expect(TODAY).toBe("2025-03-12");
    const widths = [1440, 1280, 1100, 1099, 901, 900, 800, 640, 480];
    const found: Record<number, string[]> = {};
    for (const width of widths) {
      await page.setViewportSize({ width, height: 800 });
      await settled(page);
      await transitionsDone(page);
      found[width] = await cutControls(page);
      if (width === 1280 || width === 800) await page.locator(".right-panel").screenshot({ path: browser.screenshotPath(`panel-header-${width}`) });
    }
    expect(found).toEqual(Object.fromEntries(widths.map((w) => [w, []])));

    // Collapsed, the tabs stand one above the other, the overdue badge on its tab.
    await page.getByRole("button", { name: "Collapse right panel" }).click();
    await page.getByRole("button", { name: "Expand right panel" }).waitFor();
    await transitionsDone(page);
    await page.locator(".right-panel").screenshot({ path: browser.screenshotPath("panel-header-collapsed") });
    expect(await cutControls(page)).toEqual([]);
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(true);
  });
});
