// How the page copes with many tasks, in Debian's Chromium against the real core: how long
// the first load and an edit take until every answer is in, the cost of each pointer move
// while a card is dragged, and how long a view switch takes.
// It prints its figures beside their goals; it is run by hand (`npm run bench`), never as
// a test, because figures depend on the machine.

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { doneTasks } from "./benchData";
import { Browser, clicksReachThePage, Core } from "./harness";

// The real clock (the page's timings need it), and the data in the current week.
const TODAY = new Date().toISOString().slice(0, 10);
const MONDAY = mondayOf(TODAY);
const WEEK_TASKS = 500;
const ALL_TASKS = 2_000;
const PROJECTS = 8;
const MOVE_GOAL_MS = 16;
const SWITCH_GOAL_MS = 100;
const ROUNDS = 5;
const LOAD_GOAL_MS = 400;
const DONE_TASKS = 88_497;
const DRAW_GOAL_MS = 150;
const DAY_MS = 86_400_000;
const CHECKLIST_ITEMS = 200;
const SAVE_GOAL_MS = 100;
const EDIT_GOAL_MS = 150;

let core: Core;
let browser: Browser;

function mondayOf(date: string): string {
  const d = new Date(`${date}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}

function day(i: number): string {
  const d = new Date(`${MONDAY}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() + i);
  return d.toISOString().slice(0, 10);
}

// 2,000 open tasks in eight projects and No project, 500 of them on this week's days.
async function buildData() {
  const projects: string[] = [];
  for (let p = 0; p < PROJECTS; p++) {
    projects.push(((await core.invoke("project_create", { name: `Project ${p + 1}` })) as { id: string }).id);
  }
  const creates: Promise<unknown>[] = [];
  for (let i = 0; i < ALL_TASKS; i++) {
    const input: Record<string, unknown> = {
      title: `Task ${i + 1} ${i % 3 === 0 ? "with a somewhat longer title to wrap" : "short"}`,
      project_id: i % (PROJECTS + 1) === PROJECTS ? null : projects[i % (PROJECTS + 1)],
      scheduled_date: i < WEEK_TASKS ? day(i % 7) : null,
      planned_minutes: i % 4 === 0 ? 30 : null,
      next_step: i % 5 === 0 ? "Pick up where the notes end" : null,
      notes: i % 6 === 0 ? "Some notes about the task." : null,
    };
    creates.push(core.invoke("task_create", { input }));
    if (creates.length === 50) await Promise.all(creates.splice(0));
  }
  await Promise.all(creates);
}

// Main-thread work of one step: the event's handlers, the render they scheduled, its
// effects, and the style and layout the next frame needs.
const settleScript = `
  window.__tick = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = () => r(); c.port2.postMessage(null); });
  window.__settle = async () => { await window.__tick(); await window.__tick(); document.body.getBoundingClientRect(); void document.body.offsetHeight; };
`;

interface Stats {
  median: number;
  p95: number;
  max: number;
  count: number;
}

function stats(values: number[]): Stats {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1], count: s.length };
}

function line(what: string, st: Stats, goal: number) {
  const verdict = st.max < goal ? "meets" : "MISSES";
  console.log(
    `${what.padEnd(46)} median ${st.median.toFixed(1).padStart(6)} ms  p95 ${st.p95.toFixed(1).padStart(6)} ms  max ${st.max
      .toFixed(1)
      .padStart(6)} ms  (n=${st.count})  goal < ${goal} ms: ${verdict}`,
  );
}

// A pointer drag of the card with that title to a point, in steps; answers each move's cost.
async function dragCosts(page: Page, title: string, to: { x: number; y: number }, steps: number): Promise<number[]> {
  const card = page.locator(".task-card").filter({ has: page.getByText(title, { exact: true }) }).first();
  await card.scrollIntoViewIfNeeded();
  const box = (await card.locator(".task-title").boundingBox())!;
  const from = { x: box.x + Math.min(20, box.width / 2), y: box.y + box.height / 2 };
  const costs = await page.evaluate(
    async ({ from, to, steps }) => {
      const w = window as unknown as { __settle: () => Promise<void> };
      const init = (x: number, y: number, buttons: number) => ({
        bubbles: true,
        cancelable: true,
        composed: true,
        clientX: x,
        clientY: y,
        pointerId: 1,
        pointerType: "mouse",
        isPrimary: true,
        button: 0,
        buttons,
      });
      const target = document.elementFromPoint(from.x, from.y)!;
      target.dispatchEvent(new PointerEvent("pointerdown", init(from.x, from.y, 1)));
      await w.__settle();
      // Past the 8-pixel threshold: the drag starts (not counted).
      document.dispatchEvent(new PointerEvent("pointermove", init(from.x + 4, from.y + 12, 1)));
      await w.__settle();
      if (!document.querySelector(".drag-preview")) throw new Error("the drag did not start");
      const costs: number[] = [];
      for (let i = 1; i <= steps; i++) {
        const x = from.x + 4 + ((to.x - from.x - 4) * i) / steps;
        const y = from.y + 12 + ((to.y - from.y - 12) * i) / steps;
        const t0 = performance.now();
        document.dispatchEvent(new PointerEvent("pointermove", init(x, y, 1)));
        await w.__settle();
        costs.push(performance.now() - t0);
        // The next frame comes before the next move, as with a real pointer.
        await new Promise((r) => requestAnimationFrame(() => r(null)));
      }
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true }));
      await w.__settle();
      document.dispatchEvent(new PointerEvent("pointerup", init(to.x, to.y, 0)));
      await w.__settle();
      return costs;
    },
    { from, to, steps },
  );
  // The bench clicks a tab next.
  await clicksReachThePage(page);
  return costs;
}

// Until the page has every answer it asked for (a refresh asks for each task's workspace).
async function quiet(page: Page) {
  await page.waitForFunction(() => (window as unknown as { __velkinPendingCalls: () => number }).__velkinPendingCalls() === 0, null, {
    timeout: 60_000,
  });
}

// Clicks a button and answers the time until the element the new view shows is there,
// rendered and laid out.
async function switchCost(page: Page, button: string, shown: string): Promise<number> {
  await quiet(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  return page.evaluate(
    async ({ button, shown }) => {
      const w = window as unknown as { __tick: () => Promise<void> };
      const el = document.querySelector<HTMLElement>(button);
      if (!el) throw new Error(`no ${button}`);
      const t0 = performance.now();
      el.click();
      if (!document.querySelector(shown)) {
        await new Promise<void>((ok, fail) => {
          const timer = setTimeout(() => fail(new Error(`${shown} never showed`)), 30_000);
          const watch = new MutationObserver(() => {
            if (!document.querySelector(shown)) return;
            watch.disconnect();
            clearTimeout(timer);
            ok();
          });
          watch.observe(document.body, { childList: true, subtree: true });
        });
      }
      await w.__tick();
      void document.body.offsetHeight;
      return performance.now() - t0;
    },
    { button, shown },
  );
}

// Milliseconds from the page's start until its cards show and it waits for no answer.
async function firstLoad(page: Page): Promise<number> {
  await page.goto(core.url + "/");
  return page.evaluate(async () => {
    const w = window as unknown as { __velkinPendingCalls: () => number };
    for (;;) {
      if (document.querySelector(".board-day .task-card") && w.__velkinPendingCalls() === 0) return performance.now();
      await new Promise((r) => setTimeout(r, 1));
    }
  });
}

// A quick-add on the No-project page: milliseconds until every answer the change asked
// for is in (the lists, each open task's workspace, then the board and the projects).
async function editCost(page: Page, title: string): Promise<number> {
  await quiet(page);
  await page.getByRole("textbox", { name: "Add a task" }).fill(title);
  return page.evaluate(async () => {
    const w = window as unknown as { __velkinPendingCalls: () => number; __velkinSent: string[] };
    const form = document.querySelector<HTMLFormElement>(".project-tasks form.quick-add")!;
    const from = w.__velkinSent.length;
    const t0 = performance.now();
    form.requestSubmit();
    for (;;) {
      await new Promise((r) => setTimeout(r, 1));
      const sent = w.__velkinSent.slice(from);
      const listed = sent.indexOf("tasks_list");
      if (listed >= 0 && sent.indexOf("board_week", listed) > 0 && w.__velkinPendingCalls() === 0) {
        return performance.now() - t0;
      }
    }
  });
}

// The bridge itself from the page: one small call, and every open task's workspace asked
// one message each (as the page once did) and in one message.
async function bridgeCosts(page: Page): Promise<{ one: number[]; each: number[]; together: number[] }> {
  return page.evaluate(async (rounds) => {
    const velkin = (window as unknown as { webkit: { messageHandlers: { velkin: { postMessage(m: string): Promise<string> } } } })
      .webkit.messageHandlers.velkin;
    const ids = (JSON.parse(await velkin.postMessage(JSON.stringify({ invoke: "tasks_list" }))).value as { id: string }[]).map(
      (t) => t.id,
    );
    const asks = ids.map((id) => ({ invoke: "workspace_get", args: { taskId: id } }));
    const timed = async (run: () => Promise<unknown>) => {
      const t0 = performance.now();
      await run();
      return performance.now() - t0;
    };
    const one: number[] = [];
    const each: number[] = [];
    const together: number[] = [];
    for (let i = 0; i < rounds; i++) {
      for (let k = 0; k < 10; k++) one.push(await timed(() => velkin.postMessage(JSON.stringify({ invoke: "settings_get" }))));
      each.push(await timed(() => Promise.all(asks.map((a) => velkin.postMessage(JSON.stringify(a))))));
      together.push(await timed(() => velkin.postMessage(JSON.stringify({ batch: asks }))));
    }
    return { one, each, together };
  }, ROUNDS);
}

// Opens the editor of the project page's card with that title, changes its first checklist
// item and presses Save: milliseconds until the editor has closed.
async function saveCost(page: Page, title: string, round: number): Promise<number> {
  await quiet(page);
  await page.locator(".project-tasks .task-card .task-title").getByText(title, { exact: true }).click();
  const editor = page.locator(".task-editor");
  await editor.getByRole("button", { name: "Save" }).and(page.locator(":enabled")).waitFor();
  await editor.getByRole("textbox", { name: "Checklist item 1", exact: true }).fill(`Step one, take ${round}`);
  await quiet(page);
  return page.evaluate(async () => {
    const save = document.querySelector<HTMLButtonElement>(".task-editor button[type=submit]")!;
    const t0 = performance.now();
    save.click();
    while (document.querySelector(".task-editor")) await new Promise((r) => setTimeout(r, 1));
    return performance.now() - t0;
  });
}

function reference(what: string, st: Stats) {
  console.log(
    `${what.padEnd(46)} median ${st.median.toFixed(1).padStart(6)} ms  p95 ${st.p95.toFixed(1).padStart(6)} ms  max ${st.max
      .toFixed(1)
      .padStart(6)} ms  (n=${st.count})  reference`,
  );
}

describe("the page with many tasks", () => {
  beforeAll(async () => {
    core = await Core.start();
    await core.reviewShownOn(TODAY);
    const t0 = Date.now();
    await buildData();
    console.log(`built ${ALL_TASKS} open tasks (${WEEK_TASKS} in the week of ${MONDAY}) through the core in ${Date.now() - t0} ms`);
    browser = await Browser.start({ width: 1440, height: 900 });
    await browser.page.addInitScript(settleScript);
    browser.page.on("requestfailed", (r) => console.log("request failed:", r.postData()?.slice(0, 200), r.failure()?.errorText));
  }, 600_000);

  afterAll(async () => {
    await browser?.close();
    await core?.stop();
  });

  it("prints the first-load and edit figures beside their goals and the bridge's own cost", async () => {
    const { page } = browser;
    const loads: number[] = [];
    for (let i = 0; i < ROUNDS; i++) loads.push(await firstLoad(page));
    await page.locator('nav button[aria-label="No project"]').click();
    await page.locator(".task-card").first().waitFor({ timeout: 60_000 });
    const edits: number[] = [];
    for (let i = 0; i < ROUNDS * 2; i++) edits.push(await editCost(page, `Quick ${i + 1}`));
    await quiet(page);
    const bridge = await bridgeCosts(page);
    console.log("");
    line(`first load, ${ALL_TASKS} open tasks, every answer in`, stats(loads), LOAD_GOAL_MS);
    line("quick-add, every answer in", stats(edits), EDIT_GOAL_MS);
    reference("bridge round trip, one call", stats(bridge.one));
    reference(`${ALL_TASKS} workspace asks, one message each`, stats(bridge.each));
    reference(`${ALL_TASKS} workspace asks, one message`, stats(bridge.together));
    console.log("");
  }, 600_000);

  it("prints drag and view-switch figures beside their goals", async () => {
    const { page } = browser;
    await page.goto(core.url + "/");
    await page.locator(".board-day .task-card").first().waitFor({ timeout: 60_000 });
    await page.getByRole("tab", { name: "Calendar" }).and(page.locator(":enabled")).waitFor({ timeout: 60_000 });
    const onBoard = await page.locator(".board-day .task-card").count();

    const toHome: number[] = [];
    const toSettings: number[] = [];
    const toTasks: number[] = [];
    const toCalendar: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      toSettings.push(await switchCost(page, 'nav button[aria-label="Settings"]', ".settings-view"));
      toHome.push(await switchCost(page, 'nav button[aria-label="Home"]', ".week-board .board-day .task-card"));
      toTasks.push(await switchCost(page, "#tab-tasks", "#panel-tasks .task-card"));
      toCalendar.push(await switchCost(page, "#tab-calendar", "#panel-calendar .calendar-grid"));
    }

    // Monday's first card over to Tuesday, with the calendar
    // beside it, then with the Tasks tab (all 2,000 tasks) open.
    const first = page.locator(`.board-day[data-date="${MONDAY}"]`);
    await page.locator(".board-scroll").evaluate((el) => (el.scrollLeft = 0));
    const title = (await first.locator(".task-card .task-title").first().textContent({ timeout: 3000 }).catch(async (e) => { await browser.screenshot("bench-dbg"); console.log(await first.evaluate((el) => el.outerHTML.slice(0, 3000))); throw e; }))!;
    const next = (await page.locator(`.board-day[data-date="${day(1)}"] .task-drop-zone`).boundingBox())!;
    const target = { x: next.x + next.width / 2, y: next.y + 200 };
    const withCalendar = await dragCosts(page, title, target, 40);
    await page.locator("#tab-tasks").click();
    await page.locator("#panel-tasks .task-card").first().waitFor();
    const withTasks = await dragCosts(page, title, target, 40);
    const unscheduled = page.locator("#panel-tasks .task-list.unscheduled").first();
    // The lists above settle their heights as they are measured: scroll until it shows.
    const firstCard = unscheduled.locator(".task-card .task-title").first();
    for (let i = 0; i < 20 && (await firstCard.count()) === 0; i++) {
      await unscheduled.evaluate((el) => el.scrollIntoView({ block: "start" }));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    const panelTitle = (await firstCard.textContent())!;
    const panel = (await page.locator("#panel-tasks").boundingBox())!;
    const fromPanel = await dragCosts(page, panelTitle, { x: panel.x + panel.width / 2, y: panel.y + panel.height * 0.6 }, 40);
    const cardsShown = await page.locator(".task-card").count();

    console.log("");
    console.log(`${onBoard} cards rendered on the board at first, ${cardsShown} cards rendered with the Tasks tab open`);
    line("pointer move, board card, calendar shown", stats(withCalendar), MOVE_GOAL_MS);
    line("pointer move, board card, Tasks tab shown", stats(withTasks), MOVE_GOAL_MS);
    line("pointer move, Tasks-tab card", stats(fromPanel), MOVE_GOAL_MS);
    line("switch to Home (from Settings)", stats(toHome), SWITCH_GOAL_MS);
    line("switch from Home to Settings", stats(toSettings), SWITCH_GOAL_MS);
    line("switch to the Tasks tab", stats(toTasks), SWITCH_GOAL_MS);
    line("switch to the Calendar tab", stats(toCalendar), SWITCH_GOAL_MS);
    console.log("");
  }, 600_000);

  it("prints how long the Completed view takes to draw with a month of done tasks", async () => {
    const { page } = browser;
    const t0 = Date.now();
    const now = Date.now();
    await doneTasks(core, DONE_TASKS, now - 28 * DAY_MS, now, (i) => ({ title: `Done ${i + 1}` }));
    console.log(`completed ${DONE_TASKS} tasks over four weeks through the core in ${Date.now() - t0} ms`);
    await page.goto(core.url + "/");
    await page.locator(".board-day .task-card").first().waitFor({ timeout: 120_000 });
    const draws: number[] = [];
    const toSettings: number[] = [];
    let rows = 0;
    for (let i = 0; i < ROUNDS; i++) {
      draws.push(await switchCost(page, 'nav button[aria-label="Completed"]', ".completed .completed-row"));
      rows = await page.locator(".completed-row").count();
      await page.locator(".middle-pane").evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // Scrolled halfway down, the middle of the pane shows a row.
      const drawn = await page.locator(".middle-pane").evaluate((el) => {
        const r = el.getBoundingClientRect();
        return [-24, -12, 0, 12, 24].some(
          (dy) => document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2 + dy)?.closest(".completed-row") != null,
        );
      });
      if (!drawn) throw new Error("no completed row where the view was scrolled to");
      await switchCost(page, 'nav button[aria-label="Home"]', ".week-board .board-day .task-card");
      // The same step away from the board to a view of few elements.
      toSettings.push(await switchCost(page, 'nav button[aria-label="Settings"]', ".settings-view"));
      await switchCost(page, 'nav button[aria-label="Home"]', ".week-board .board-day .task-card");
    }
    console.log("");
    console.log(`${rows} of ${DONE_TASKS} completed rows in the document`);
    line(`switch to Completed, ${DONE_TASKS} done tasks`, stats(draws), DRAW_GOAL_MS);
    reference("switch from Home to Settings, same data", stats(toSettings));
    console.log("");
  }, 900_000);
});

// Save's own cost, on a folder of a few tasks, so that the lists it refreshes stay small.
describe("the task editor with a long checklist", () => {
  const small = {} as { core: Core; browser: Browser };
  beforeAll(async () => {
    small.core = await Core.start();
    await small.core.reviewShownOn(TODAY);
    small.browser = await Browser.start({ width: 1440, height: 900 });
  }, 600_000);

  afterAll(async () => {
    await small.browser?.close();
    await small.core?.stop();
  });

  it("prints how long Save takes in the editor of a task with a long checklist", async () => {
    const { page } = small.browser;
    const core = small.core;
    const project = (await core.invoke("project_create", { name: "Checklists" })) as { id: string };
    const input = (title: string) => ({ input: { title, project_id: project.id, scheduled_date: TODAY } });
    const long = (await core.invoke("task_create", input("Long checklist"))) as { id: string };
    const items = Array.from({ length: CHECKLIST_ITEMS }, (_, i) => ({ text: `Step ${i + 1}`, done: i % 3 === 0 }));
    await core.invoke("task_checklist_save", { taskId: long.id, items });
    const short = (await core.invoke("task_create", input("Short checklist"))) as { id: string };
    await core.invoke("task_checklist_save", { taskId: short.id, items: items.slice(0, 1) });
    await page.goto(core.url + "/");
    await page.locator('nav button[aria-label^="Checklists"]').click();
    await page.locator(".project-tasks .task-card").first().waitFor({ timeout: 60_000 });
    const longSaves: number[] = [];
    const shortSaves: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      longSaves.push(await saveCost(page, "Long checklist", i));
      shortSaves.push(await saveCost(page, "Short checklist", i));
    }
    console.log("");
    line(`Save, ${CHECKLIST_ITEMS} checklist items, editor closed`, stats(longSaves), SAVE_GOAL_MS);
    reference("Save, one checklist item, editor closed", stats(shortSaves));
    console.log("");
  }, 600_000);
});
