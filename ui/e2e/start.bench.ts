// The page's start with years of data, in Debian's Chromium against the real core: when
// the empty board, the cards and the daily review show, and the page's memory (JS heap and
// DOM nodes after a collection) with the review open, after it closes and after a visit to
// every view. Beside them, the same start on an empty folder. By hand: `npm run bench`.

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { doneTasks, openTasks } from "./benchData";
import { Browser, Core, quiet } from "./harness";

const DAY_MS = 86_400_000;
const TASKS = 100_000;
const OPEN = 1_676;
const OVERDUE = 300;
const RECENT = 88_497;
const PROJECTS = 30;
const ROUNDS = 3;
const CARDS_GOAL_MS = 200; // after the empty board
const REVIEW_GOAL_MS = 1_000; // after the start
const TODAY = new Date().toISOString().slice(0, 10);

let dataDir = "";
let emptyDir = "";

function day(offset: number): string {
  return new Date(Date.now() + offset * DAY_MS).toISOString().slice(0, 10);
}

// When each sign of the start first showed, in ms since the page's start.
const marksScript = `
  window.__marks = {};
  new MutationObserver(() => {
    const m = window.__marks;
    const note = (name, selector) => { if (m[name] === undefined && document.querySelector(selector)) m[name] = performance.now(); };
    note("board", ".week-board .board-day");
    note("cards", ".board-day .task-card");
    note("review", ".review-dialog .review-row");
  }).observe(document, { childList: true, subtree: true });
`;

async function build(core: Core) {
  const projects: string[] = [];
  for (let p = 0; p < PROJECTS; p++) {
    projects.push(((await core.invoke("project_create", { name: `Project ${p + 1}` })) as { id: string }).id);
  }
  const project = (i: number) => (i % (PROJECTS + 1) === PROJECTS ? null : projects[i % (PROJECTS + 1)]);
  const now = Date.now();
  const older = TASKS - OPEN - RECENT;
  await doneTasks(core, older, now - 700 * DAY_MS, now - 31 * DAY_MS, (i) => ({ title: `Old ${i + 1}`, project_id: project(i) }));
  await doneTasks(core, RECENT, now - 28 * DAY_MS, now, (i) => ({ title: `Done ${i + 1}`, project_id: project(i) }));
  await openTasks(core, OPEN, (i) => ({
    title: `Open ${i + 1}`,
    project_id: project(i),
    scheduled_date: i < OVERDUE ? day(-1 - (i % 20)) : i < OVERDUE + 200 ? day(i % 5) : null,
  }));
}

interface Heap {
  js: number;
  nodes: number;
}

async function heap(page: Page): Promise<Heap> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("Performance.enable");
  const { metrics } = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
  await cdp.detach();
  const get = (n: string) => metrics.find((m) => m.name === n)?.value ?? 0;
  return { js: get("JSHeapUsedSize") / 1048576, nodes: get("Nodes") };
}

// One start on the folder with the review due: the marks, and the heap with the review
// open and after "Later".
async function start(dir: string, review: boolean) {
  const core = await Core.start({ dataDir: dir });
  await core.invoke("settings_set", { key: "review.last_shown_date", value: review ? day(-1) : TODAY });
  const browser = await Browser.start({ width: 1440, height: 900 });
  try {
    await browser.page.addInitScript(marksScript);
    const { page } = browser;
    await page.goto(core.url + "/");
    const wanted = review ? "review" : "cards";
    await page.waitForFunction((w) => (window as unknown as { __marks: Record<string, number> }).__marks[w] !== undefined, wanted, {
      timeout: 120_000,
    });
    const marks = await page.evaluate(() => (window as unknown as { __marks: Record<string, number> }).__marks);
    let open: Heap | null = null;
    let closed: Heap | null = null;
    let views: Heap | null = null;
    if (review) {
      await page.locator(".board-day .task-card").first().waitFor({ timeout: 120_000 });
      await quiet(page);
      open = await heap(page);
      await page.getByRole("button", { name: "Later" }).click();
      await page.locator(".review-dialog").waitFor({ state: "detached" });
      await quiet(page);
      closed = await heap(page);
      for (const view of ["Completed", "Stats", "Settings", "No project", "Home"]) {
        await page.locator(`nav button[aria-label="${view}"]`).click();
        await page.waitForTimeout(500);
      }
      await page.locator(".board-day .task-card").first().waitFor();
      await quiet(page);
      views = await heap(page);
    }
    return { marks, open, closed, views };
  } finally {
    await browser.close();
    await core.stop({ keepData: true });
  }
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

describe("the page's start with a large data folder", () => {
  beforeAll(async () => {
    const core = await Core.start();
    const t0 = Date.now();
    await build(core);
    console.log(`built ${TASKS} tasks (${OPEN} open, ${OVERDUE} of them due for review; ${RECENT} done in the last four weeks) in ${Date.now() - t0} ms`);
    dataDir = core.dataDir;
    await core.stop({ keepData: true });
    const empty = await Core.start();
    emptyDir = empty.dataDir;
    await empty.invoke("task_create", { input: { title: "One task", scheduled_date: TODAY } });
    await empty.stop({ keepData: true });
  }, 900_000);

  afterAll(() => {});

  it("prints when the cards and the review show, and the memory", async () => {
    const big: Awaited<ReturnType<typeof start>>[] = [];
    const small: Awaited<ReturnType<typeof start>>[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      big.push(await start(dataDir, true));
      small.push(await start(emptyDir, false));
    }
    const m = (runs: typeof big, key: string) => median(runs.map((r) => r.marks[key]));
    const cardsAfter = median(big.map((r) => r.marks.cards - r.marks.board));
    const verdict = (v: number, goal: number) => (v < goal ? "meets" : "MISSES");
    console.log("");
    console.log(`one task, empty board at ${m(small, "board").toFixed(0)} ms, cards at ${m(small, "cards").toFixed(0)} ms   reference`);
    console.log(`${TASKS} tasks, empty board at ${m(big, "board").toFixed(0)} ms, cards at ${m(big, "cards").toFixed(0)} ms`);
    console.log(`  cards after the empty board: ${cardsAfter.toFixed(0)} ms   goal < ${CARDS_GOAL_MS} ms: ${verdict(cardsAfter, CARDS_GOAL_MS)}`);
    const review = m(big, "review");
    console.log(`  review shown at ${review.toFixed(0)} ms   goal < ${REVIEW_GOAL_MS} ms: ${verdict(review, REVIEW_GOAL_MS)}`);
    const mb = (h: Heap | null) => (h ? `${h.js.toFixed(1)} MB JS heap, ${h.nodes} DOM nodes` : "-");
    const last = big[big.length - 1];
    console.log(`  review open:  ${mb(last.open)}`);
    console.log(`  after Later:  ${mb(last.closed)}`);
    console.log(`  after every view and back to Home: ${mb(last.views)}`);
    console.log("");
  }, 900_000);
});
