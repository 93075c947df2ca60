import type { Locator, Page } from "playwright-core";
import { afterEach, beforeEach, expect } from "vitest";
import { Browser, clicksReachThePage, Core, endTest, eventually, overArea, startAt } from "./harness";

export let core: Core;
export let browser: Browser;

// Wednesday 12 March 2025, 10:00 UTC, in the core and in the page.
export const NOW = Date.UTC(2025, 2, 12, 10, 0, 0);
export const TODAY = "2025-03-12";
export const YESTERDAY = "2025-03-11";
export const FRIDAY = "2025-03-14";

export interface Task {
  id: string;
  title: string;
  scheduled_date: string | null;
  day_order: number;
  sort_order: number;
  project_id: string | null;
}

export async function createTask(input: Record<string, unknown>): Promise<Task> {
  return (await core.invoke("task_create", { input })) as Task;
}

export async function stored(id: string): Promise<Task> {
  const rows = await core.query(
    `SELECT id, title, scheduled_date, day_order, sort_order, project_id FROM task WHERE id = '${id.replace(/'/g, "''")}'`,
  );
  const [r] = rows;
  return { id: String(r[0]), title: String(r[1]), scheduled_date: r[2] as string | null, day_order: Number(r[3]), sort_order: Number(r[4]), project_id: r[5] as string | null };
}

// The titles of a day column's cards, top to bottom.
export async function dayTitles(date: string): Promise<string[]> {
  return browser.page.locator(`.board-day[data-date="${date}"] .task-card .task-title`).allTextContents();
}

// Order of a day's open tasks in the database.
export async function storedDay(date: string): Promise<string[]> {
  const rows = await core.query(`SELECT title FROM task WHERE scheduled_date = '${date}' AND status = 'todo' ORDER BY day_order, id`);
  return rows.map((r) => String(r[0]));
}

export function card(title: string, within?: Locator): Locator {
  return (within ?? browser.page.locator("body")).locator(".task-card").filter({ has: browser.page.getByText(title, { exact: true }) });
}

export async function centre(l: Locator): Promise<{ x: number; y: number }> {
  const box = await l.boundingBox();
  if (!box) throw new Error("not on screen");
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A person's drag: press, move past the 8-pixel threshold, travel in steps, and let go
// once the page shows the drag where it should be (over a target id, or what `ready`
// waits for), however long the page takes to follow the pointer.
export async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, ready: string | (() => Promise<unknown>)) {
  // A drop while the page still saves or reloads a plan is ignored: start once it has every answer.
  await browser.quiet(page);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 4, from.y + 12, { steps: 4 });
  await page.locator(".drag-preview, .calendar-block.moving, .sidebar .dragging").first().waitFor();
  await page.mouse.move(to.x, to.y, { steps: 18 });
  await page.mouse.move(to.x, to.y + 1, { steps: 2 });
  if (typeof ready === "string") await overArea(page, ready);
  else await ready();
  await page.mouse.up();
  await clicksReachThePage(page);
}

// Grabs a card by its title line (not its controls).
export async function grip(l: Locator): Promise<{ x: number; y: number }> {
  const title = l.locator(".task-title");
  const box = await title.boundingBox();
  if (!box) throw new Error("card not on screen");
  return { x: box.x + Math.min(box.width / 2, 60), y: box.y + box.height / 2 };
}

// The main window; the daily review is taken as shown today unless a test asks for it.
export async function openMain(options: { review?: boolean } = {}): Promise<Page> {
  const { page } = browser;
  if (!options.review) await core.reviewShownOn(TODAY);
  await page.goto(core.url + "/");
  await page.getByRole("region", { name: "Week board" }).waitFor();
  await eventually("the layout settings are loaded", async () => await page.getByRole("tab", { name: "Calendar" }).isEnabled());
  return page;
}

export async function blockRows(): Promise<[number, number, string][]> {
  const rows = await core.query("SELECT start_minute, end_minute, date FROM time_block ORDER BY start_minute");
  return rows.map((r) => [Number(r[0]), Number(r[1]), String(r[2])]);
}

export async function idOf(title: string): Promise<string> {
  const rows = await core.query(`SELECT id FROM task WHERE title = '${title.replace(/'/g, "''")}'`);
  return String(rows[0][0]);
}

// A fresh core and browser for each test of the file that calls this.
export function useMainWindow() {
  beforeEach(async () => {
    ({ core, browser } = await startAt(NOW));
  });

  afterEach(async (ctx) => {
    await endTest(ctx, browser, core);
    expect(browser.errors).toEqual([]);
  });
}
