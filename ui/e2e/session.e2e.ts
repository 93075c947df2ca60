import type { Locator, Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Browser, Core, endTest, eventually, startAt } from "./harness";

let core: Core;
let browser: Browser;

// Wednesday 12 March 2025, 10:00 UTC, in the core and in the page.
const NOW = Date.UTC(2025, 2, 12, 10, 0, 0);
const TODAY = "2025-03-12";
const MONDAY_9 = Date.UTC(2025, 2, 10, 9, 0, 0);
const MIN = 60_000;

beforeEach(async () => {
  ({ core, browser } = await startAt(NOW));
});

afterEach(async (ctx) => {
  await endTest(ctx, browser, core);
  expect(browser.errors).toEqual([]);
});

interface Task {
  id: string;
  title: string;
}

async function createTask(input: Record<string, unknown>): Promise<Task> {
  return (await core.invoke("task_create", { input })) as Task;
}

async function openMain(): Promise<Page> {
  const { page } = browser;
  await core.reviewShownOn(TODAY);
  await page.goto(core.url + "/");
  await page.getByRole("region", { name: "Week board" }).waitFor();
  return page;
}

// The focus bar window's page, as tall as the page last asked for.
async function openFocusBar(): Promise<{ bar: Page; heights: number[] }> {
  const bar = await browser.context.newPage();
  bar.setDefaultTimeout(10_000);
  await bar.setViewportSize({ width: 320, height: 400 });
  const heights: number[] = [];
  bar.on("request", (r) => {
    if (!r.url().includes("/__bridge/invoke")) return;
    const body = JSON.parse(r.postData() ?? "{}") as { invoke?: string; args?: { height: number } };
    if (body.invoke === "focusbar_resize") heights.push(body.args!.height);
  });
  browser.watchPage(bar);
  await bar.goto(core.url + "/?window=focusbar");
  await bar.getByRole("region", { name: "Velkin focus bar" }).waitFor();
  return { bar, heights };
}

async function sessionRows(): Promise<{ outcome: string | null; note: string | null; ended: boolean }[]> {
  const rows = await core.query("SELECT outcome, handoff_note, ended_at FROM session ORDER BY started_at");
  return rows.map((r) => ({ outcome: r[0] as string | null, note: r[1] as string | null, ended: r[2] !== null }));
}

async function nextStep(id: string): Promise<string | null> {
  const rows = await core.query(`SELECT next_step FROM task WHERE id = '${id}'`);
  return rows[0][0] as string | null;
}

function card(page: Page, title: string): Locator {
  return page.locator(".task-card").filter({ has: page.getByText(title, { exact: true }) });
}

function timer(scope: Page | Locator): Locator {
  return scope.getByRole("timer", { name: "Session timer" });
}

// The session dot's alpha (it is drawn before the state text), and whether the element carries
// a style of its own: the dot's steps write none.
async function dot(el: Locator): Promise<{ alpha: number; style: string | null }> {
  return el.evaluate((e) => {
    const colour = getComputedStyle(e, "::before").backgroundColor;
    const alpha = /\/\s*([\d.]+)\s*\)$/.exec(colour) ?? /^rgba\(.*,\s*([\d.]+)\)$/.exec(colour);
    return { alpha: alpha ? Number(alpha[1]) : 1, style: e.getAttribute("style") };
  });
}

async function shot(name: string, page: Page = browser.page) {
  await page.mouse.move(0, 0);
  await browser.screenshot(name, page);
}

// The whole middle pane in one picture: a window tall enough for it, scrolled to the top.
async function paneShot(name: string) {
  const { page } = browser;
  const pane = page.locator(".middle-pane");
  const height = await pane.evaluate((el) => el.scrollHeight);
  await page.setViewportSize({ width: 1440, height: Math.max(900, height + 40) });
  await pane.evaluate((el) => (el.scrollTop = 0));
  await shot(name);
  await page.setViewportSize({ width: 1440, height: 900 });
}

describe("the session panel against the real core", () => {
  it("starts a session from a card, follows the ticks, pauses, resumes, and stops with a hand-off note", async () => {
    const task = await createTask({ title: "Write release notes", scheduled_date: TODAY, next_step: "Outline the changes" });
    const page = await openMain();
    await card(page, "Write release notes").getByRole("button", { name: "Start Write release notes", exact: true }).click();

    const panel = page.getByRole("region", { name: "Current session" });
    await panel.getByText("Working on").waitFor();
    expect(await panel.getByTitle("Write release notes").textContent()).toBe("Write release notes");
    await eventually("the focus bar shows", async () => (await core.window("focusbar")).visible);

    // The core's clock moves; its next tick reaches the page.
    await core.setClock(NOW + 65_000);
    await eventually("the clock reads 1:05", async () => (await timer(panel).textContent()) === "1:05");
    // An odd second: the dot at 35 %.
    expect(await dot(panel.locator(".session-caption"))).toEqual({ alpha: 0.35, style: null });
    await shot("session-panel-light");

    await panel.getByRole("button", { name: "Pause" }).click();
    await panel.getByText("Paused", { exact: true }).waitFor();
    await core.setClock(NOW + 125_000);
    await panel.getByRole("button", { name: "Resume" }).click();
    await panel.getByText("Working on").waitFor();
    await core.setClock(NOW + 135_000);
    // The paused minute does not count.
    await eventually("the clock reads 1:15", async () => (await timer(panel).textContent()) === "1:15");

    await panel.getByRole("button", { name: "Stop" }).click();
    const dialog = page.getByRole("dialog", { name: "Stop session" });
    const note = dialog.getByLabel("Where to pick up");
    expect(await note.inputValue()).toBe("Outline the changes");
    expect(await note.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await dialog.getByRole("radio", { name: "Not done yet" }).isChecked()).toBe(true);
    await note.fill("  Send the draft to Ana  ");
    await browser.followTheme("dark");
    await shot("handoff-dialog-dark");
    await browser.followTheme("light");
    await dialog.getByRole("button", { name: "Stop session" }).click();
    await dialog.waitFor({ state: "hidden" });
    await panel.waitFor({ state: "hidden" });

    expect(await sessionRows()).toEqual([{ outcome: "paused", note: "Send the draft to Ana", ended: true }]);
    expect(await nextStep(task.id)).toBe("Send the draft to Ana");
    await card(page, "Write release notes").getByText("Send the draft to Ana").waitFor();
    await eventually("the focus bar hides", async () => !(await core.window("focusbar")).visible);
  });

  it("cancels a stop, then stops as done with an empty note", async () => {
    const task = await createTask({ title: "Pay the bill", scheduled_date: TODAY, next_step: "Find the invoice" });
    const page = await openMain();
    await card(page, "Pay the bill").getByRole("button", { name: "Start Pay the bill", exact: true }).click();
    const panel = page.getByRole("region", { name: "Current session" });
    await panel.getByRole("button", { name: "Stop" }).click();
    const dialog = page.getByRole("dialog", { name: "Stop session" });
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "hidden" });
    expect(await core.invoke("session_handoff_pending")).toBeNull();

    // Escape closes it too; the session goes on.
    await panel.getByRole("button", { name: "Stop" }).click();
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    expect((await sessionRows())[0].ended).toBe(false);

    await panel.getByRole("button", { name: "Stop" }).click();
    await dialog.getByLabel("Where to pick up").fill("   ");
    await dialog.getByText("Done", { exact: true }).click();
    await dialog.getByRole("button", { name: "Stop session" }).click();
    await panel.waitFor({ state: "hidden" });
    expect(await sessionRows()).toEqual([{ outcome: "done", note: null, ended: true }]);
    expect(await nextStep(task.id)).toBeNull();
    const status = await core.query(`SELECT status FROM task WHERE id = '${task.id}'`);
    expect(status[0][0]).toBe("done");
  });

  it("answers a one-minute pomodoro's target in the main window and the focus bar", async () => {
    await createTask({ title: "Draft the agenda", scheduled_date: TODAY });
    const page = await openMain();
    await card(page, "Draft the agenda").getByRole("button", { name: "Start a pomodoro for Draft the agenda" }).click();
    const start = page.getByRole("dialog", { name: "Start a pomodoro for Draft the agenda" });
    await start.getByLabel("Length in minutes").fill("1");
    await start.getByRole("button", { name: "Start pomodoro" }).click();
    const panel = page.getByRole("region", { name: "Current session" });
    await eventually("the clock shows the target", async () => (await timer(panel).textContent()) === "0:00 / 1:00");
    const { bar } = await openFocusBar();
    await eventually("the bar shows the target", async () => (await timer(bar).textContent()) === "0:00 / 1:00");

    await core.setClock(NOW + 61_000);
    const prompt = panel.getByRole("status").filter({ hasText: "Pomodoro target reached." });
    await prompt.waitFor();
    const barPrompt = bar.getByRole("status").filter({ hasText: "Pomodoro target reached." });
    await barPrompt.waitFor();
    await page.bringToFront();
    await eventually("the clock passed the target", async () => (await timer(panel).textContent()) === "1:01 / 1:00");
    await shot("pomodoro-prompt-light");
    await browser.followTheme("dark");
    await shot("pomodoro-prompt-dark");
    await browser.followTheme("light");

    // Keep going turns the pomodoro into an open session.
    await prompt.getByRole("button", { name: "Keep going" }).click();
    await prompt.waitFor({ state: "hidden" });
    await barPrompt.waitFor({ state: "hidden" });
    await eventually("the target is gone", async () => (await timer(panel).textContent()) === "1:01");
    const rows = await core.query("SELECT mode, target_minutes FROM session");
    expect(rows).toEqual([["open", null]]);
  });

  it("asks in the main window when the tray quits with a session open; Stop and quit ends the program", async () => {
    const task = await createTask({ title: "Tidy the backlog", scheduled_date: TODAY, next_step: "Close stale issues" });
    const page = await openMain();
    await card(page, "Tidy the backlog").getByRole("button", { name: "Start Tidy the backlog", exact: true }).click();
    await page.getByRole("region", { name: "Current session" }).waitFor();
    await core.invoke("settings_set", { key: "ui.theme", value: "light" });

    await core.tray("quit");
    const dialog = page.getByRole("dialog", { name: "Quit Velkin" });
    await dialog.getByText("A session is active. Stop it and quit Velkin?").waitFor();
    const cancel = dialog.getByRole("button", { name: "Cancel" });
    expect(await cancel.evaluate((el) => el === document.activeElement)).toBe(true);
    await shot("quit-dialog-light");
    await cancel.click();
    await dialog.waitFor({ state: "hidden" });
    expect(await core.invoke("app_quit_pending")).toBeNull();

    // Asked again after a reload: the request stands until the page answers it.
    await core.tray("quit");
    await dialog.waitFor();
    await page.reload();
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Stop and quit" }).click();
    expect(await core.exited()).toBe(0);

    // The next start finds the session ended as not done yet, its next step kept.
    const dataDir = core.dataDir;
    await core.stop({ keepData: true });
    core = await Core.start({ dataDir });
    expect(await sessionRows()).toEqual([{ outcome: "paused", note: "Close stale issues", ended: true }]);
    expect(await nextStep(task.id)).toBe("Close stale issues");
    await page.close();
  });
});

describe("the focus bar page against the real core", () => {
  it("shows the running session with its buttons, reports its height, and moves the window from the bar", async () => {
    const task = await createTask({ title: "Review the pull request about the new export format", scheduled_date: TODAY });
    await core.invoke("session_start", { taskId: task.id, mode: "open", targetMinutes: null });
    const { bar, heights } = await openFocusBar();
    const region = bar.getByRole("region", { name: "Velkin focus bar" });
    const title = region.getByTitle("Review the pull request about the new export format");
    await title.waitFor();
    await region.getByText("Working", { exact: true }).waitFor();
    await core.setClock(NOW + 754_000);
    await eventually("the bar's clock runs", async () => (await timer(region).textContent()) === "12:34");
    const state = region.locator(".focusbar-state");
    expect(await dot(state)).toEqual({ alpha: 1, style: null });
    await core.setClock(NOW + 755_000);
    await eventually("the bar's clock moves on", async () => (await timer(region).textContent()) === "12:35");
    expect(await dot(state)).toEqual({ alpha: 0.35, style: null });
    await eventually("the height was sent", async () => heights.length > 0);
    expect(heights[0]).toBeGreaterThanOrEqual(72);
    expect(Number.isInteger(heights[0])).toBe(true);
    await eventually("the shell sized the window", async () => (await core.window("focusbar")).height === heights.at(-1));
    await region.screenshot({ path: browser.screenshotPath("focusbar-light") });

    // A press on the title moves the window; one on a button does not.
    const box = (await title.boundingBox())!;
    await bar.mouse.move(box.x + 20, box.y + box.height / 2);
    await bar.mouse.down();
    await bar.mouse.up();
    await eventually("a drag was asked for", async () => (await core.shellCalls()).length === 1);
    expect(await core.shellCalls()).toEqual([{ window: "focusbar", name: "start_dragging" }]);
    await region.getByRole("button", { name: "Pause" }).click();
    await region.getByText("Paused", { exact: true }).waitFor();
    await region.getByRole("button", { name: "Resume" }).waitFor();
    expect((await core.shellCalls()).length).toBe(1);
    await browser.followTheme("dark");
    await region.screenshot({ path: browser.screenshotPath("focusbar-paused-dark") });
    await browser.followTheme("light");
    await region.getByRole("button", { name: "Resume" }).click();
    await region.getByText("Working", { exact: true }).waitFor();

    // Open Velkin brings the main window forward.
    await core.setWindowVisible("main", false);
    await region.getByRole("button", { name: "Open Velkin" }).click();
    await eventually("the main window shows", async () => (await core.window("main")).visible);
  });

  it("asks whether the user is still there after an idle stretch, and grows while it asks", async () => {
    const task = await createTask({ title: "Sketch the onboarding flow", scheduled_date: TODAY });
    await core.invoke("session_start", { taskId: task.id, mode: "open", targetMinutes: null });
    const { bar, heights } = await openFocusBar();
    const region = bar.getByRole("region", { name: "Velkin focus bar" });
    await region.getByText("Working", { exact: true }).waitFor();
    await eventually("the height was sent", async () => heights.length > 0);
    const small = heights.at(-1)!;

    await core.idle(6 * MIN);
    const prompt = region.getByRole("status").filter({ hasText: "Still working?" });
    await prompt.waitFor();
    await eventually("the taller bar was sent", async () => heights.at(-1)! > small);
    await region.screenshot({ path: browser.screenshotPath("focusbar-idle-light") });
    await browser.followTheme("dark");
    await region.screenshot({ path: browser.screenshotPath("focusbar-idle-dark") });
    await browser.followTheme("light");

    await core.idle(0);
    await prompt.getByRole("button", { name: "Keep tracking" }).click();
    await prompt.waitFor({ state: "hidden" });
    await eventually("the bar shrank again", async () => heights.at(-1) === small);
    expect(((await core.invoke("session_current")) as { idle_started_at: number | null }).idle_started_at).toBeNull();
  });

  it("asks about a session's held item, opens it, and hands a stop to the main window", async () => {
    const task = await createTask({ title: "Fix the upload bug", scheduled_date: TODAY });
    await core.invoke("workspace_save", {
      taskId: task.id,
      entries: [{ item_id: null, kind: "command", app_path: null, target_kind: null, target: "npm run dev", label: "Dev server", enabled: true }],
    });
    const page = await openMain();
    const { bar } = await openFocusBar();
    await card(page, "Fix the upload bug").getByRole("button", { name: "Start Fix the upload bug", exact: true }).click();

    const choices = bar.getByRole("region", { name: "Can't tell if these are open" });
    await choices.getByText("Dev server").waitFor();
    // A session's launch is asked in the bar, not over the main window.
    expect(await page.getByRole("dialog", { name: "Workspace open choices" }).count()).toBe(0);
    expect(await choices.getByRole("radio", { name: "Already open" }).isChecked()).toBe(true);
    await bar.getByRole("region", { name: "Velkin focus bar" }).screenshot({ path: browser.screenshotPath("focusbar-choices-light") });
    await choices.getByText("Open it").click();
    await choices.getByRole("button", { name: "Done" }).click();
    await choices.waitFor({ state: "hidden" });
    await bar.getByRole("status").filter({ hasText: "1 opened" }).waitFor();
    await page.getByRole("region", { name: "Current session" }).getByRole("status").filter({ hasText: "1 opened" }).waitFor();

    // Stop in the bar: the main window (brought forward, as the shell does) asks for the hand-off.
    await bar.getByRole("button", { name: "Stop" }).click();
    await eventually("the main window is shown", async () => (await core.window("main")).visible);
    await page.bringToFront();
    const dialog = page.getByRole("dialog", { name: "Stop session" });
    await dialog.waitFor();
    await dialog.getByLabel("Where to pick up").fill("Check the retry path");
    await dialog.getByRole("button", { name: "Stop session" }).click();
    await eventually("the bar shows no session", async () => (await bar.locator(".focusbar-title").textContent()) === "Velkin");
    expect(await timer(bar).textContent()).toBe("0:00");
    expect(await bar.getByRole("button", { name: "Pause" }).isDisabled()).toBe(true);
    expect(await nextStep(task.id)).toBe("Check the retry path");
  });
});

describe("the update notice against the real core", () => {
  it("offers a downloaded update only with no session open, and says when nothing was installed", async () => {
    const task = await createTask({ title: "Plan the sprint", scheduled_date: TODAY });
    await core.invoke("session_start", { taskId: task.id, mode: "open", targetMinutes: null });
    const page = await openMain();
    const panel = page.getByRole("region", { name: "Current session" });
    await panel.waitFor();
    await core.updateReady("0.3.0");
    const notice = page.locator(".update-notice");
    await notice.getByText("Velkin 0.3.0 is ready (you have 0.2.0)").waitFor();
    const restart = notice.getByRole("button", { name: "Restart to update" });
    expect(await restart.isDisabled()).toBe(true);
    // A paused session is still open.
    await panel.getByRole("button", { name: "Pause" }).click();
    await panel.getByText("Paused", { exact: true }).waitFor();
    expect(await restart.isDisabled()).toBe(true);

    await core.invoke("session_stop", { outcome: "paused", handoffNote: null });
    await panel.waitFor({ state: "hidden" });
    // A reload finds the update through the status it asks once subscribed.
    await page.reload();
    await notice.getByText("Velkin 0.3.0 is ready (you have 0.2.0)").waitFor();
    await eventually("the button is enabled", () => restart.isEnabled());
    await shot("update-notice-light");
    await restart.click();
    await notice.getByRole("alert").filter({ hasText: "Could not install the update. Try again." }).waitFor();
    expect(browser.commands.filter((c) => c === "update_install")).toHaveLength(1);
  });
});

describe("launch choices in the main window", () => {
  it("asks about a workspace's held items over the main window, scrolls a long list, and opens the chosen ones", async () => {
    const task = await createTask({ title: "Prepare the demo", scheduled_date: TODAY });
    const commands = ["Dev server", "Worker", "Database", "Mail catcher", "Storybook", "Docs site", "Tunnel", "Log tail"];
    await core.invoke("workspace_save", {
      taskId: task.id,
      entries: commands.map((label, i) => ({ item_id: null, kind: "command", app_path: null, target_kind: null, target: `run ${i}`, label, enabled: true })),
    });
    const page = await openMain();
    await card(page, "Prepare the demo").getByRole("button", { name: "Open workspace for Prepare the demo" }).click();
    const overlay = page.getByRole("dialog", { name: "Workspace open choices" });
    const choices = overlay.getByRole("region", { name: "Can't tell if these are open" });
    await choices.getByText("Can’t tell if these are open:").waitFor();
    const list = choices.getByRole("region", { name: "Workspace item choices" });
    expect(await list.getAttribute("class")).toContain("has-more-below");
    await shot("launch-choices-light");

    await list.getByRole("radiogroup", { name: "Dev server" }).getByText("Open it").click();
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await eventually("the end of the list is in sight", async () => !(await list.getAttribute("class"))!.includes("has-more-below"));
    await list.getByRole("radiogroup", { name: "Log tail" }).getByText("Open it").click();
    await choices.getByRole("button", { name: "Done" }).click();
    await overlay.waitFor({ state: "hidden" });
    await card(page, "Prepare the demo").getByRole("status").filter({ hasText: "2 opened · 6 already open" }).waitFor();
    expect(await core.invoke("launch_pending")).toEqual([]);
  });
});

// Two sessions of the week with tracked activity: Monday on a task without a project,
// Wednesday in "Website relaunch" (in an editor, then a browser, with a note at the end).
async function trackedWeek() {
  const site = (await core.invoke("project_create", { name: "Website relaunch" })) as { id: string };
  await core.invoke("project_update", { id: site.id, patch: { color: "teal" } });
  const notes = await createTask({ title: "Write release notes", project_id: site.id, scheduled_date: TODAY, planned_minutes: 30 });
  const mail = await createTask({ title: "Answer the mail", scheduled_date: "2025-03-10" });
  // The editor is the task's own: time in it counts as on task.
  await core.invoke("workspace_save", {
    taskId: notes.id,
    entries: [{ item_id: null, kind: "open", app_path: "/usr/bin/code", target_kind: null, target: null, label: "Editor", enabled: true }],
  });

  await core.setClock(MONDAY_9);
  await core.foreground({ app_id: "thunderbird", app_name: "Thunderbird", title: "Inbox" });
  await core.invoke("session_start", { taskId: mail.id, mode: "open", targetMinutes: null });
  await core.advance(40 * MIN);
  await core.invoke("session_stop", { outcome: "done", handoffNote: null });

  await core.setClock(NOW);
  await core.foreground({ app_id: "code", app_name: "Visual Studio Code", title: "CHANGELOG.md" });
  await core.invoke("session_start", { taskId: notes.id, mode: "pomodoro", targetMinutes: 25 });
  await core.advance(20 * MIN);
  await core.foreground({ app_id: "firefox", app_name: "Firefox", title: "Release checklist" });
  await core.advance(6 * MIN);
  await core.invoke("session_stop", { outcome: "paused", handoffNote: "Add the upgrade notes" });
  await core.foreground(null);
  return { site, notes, mail };
}

describe("the Stats view against the real core", () => {
  it("shows a week's sessions by project and by task, the activity behind a bar, and a session's detail", async () => {
    await trackedWeek();
    const page = await openMain();
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Stats" }).click();
    const stats = page.getByRole("region", { name: "Stats" });
    await stats.getByRole("heading", { name: "Mar 10, 2025 – Mar 16, 2025" }).waitFor();
    await stats.getByText("1h 6m", { exact: true }).waitFor();
    const chart = stats.getByRole("group", { name: "Daily active time by project" });
    await chart.waitFor();
    // The scale is the next whole hour above the longest day.
    expect(await chart.locator(".chart-guide text").allTextContents()).toEqual(["0m", "30m", "1h"]);
    expect(await chart.locator(".chart-total").allTextContents()).toEqual(["40m", "0m", "26m", "0m", "0m", "0m", "0m"]);

    const websiteBar = chart.getByRole("button", { name: /^Website relaunch · 3\/12\/2025 · 26m · Write release notes: 26m$/ });
    await websiteBar.hover();
    await stats.getByRole("status").filter({ hasText: "Website relaunch · 3/12/2025 · 26m" }).waitFor();
    await websiteBar.click();
    const day = stats.getByRole("region", { name: "Project daily activity" });
    await day.getByText("Write release notes · 26m").click();
    await day.getByText("Active time 26m · Tracked activity 26m · Idle 0s").waitFor();
    expect(await day.getByRole("row").allTextContents()).toEqual(["ActivityTime", "Editor20m", "Firefox6m"]);
    const byProject = stats.getByRole("region", { name: "Time by project" });
    expect(await byProject.getByRole("row").allTextContents()).toEqual([
      "ProjectThis weekTotal",
      "Website relaunch26m26m",
      "No project40m40m",
    ]);
    await paneShot("stats-by-project-light");
    await browser.followTheme("dark");
    await paneShot("stats-by-project-dark");
    await browser.followTheme("light");

    // By task; the choice is kept as a setting.
    await stats.getByRole("group", { name: "Group stats" }).getByRole("button", { name: "By task" }).click();
    await stats.getByRole("group", { name: "Daily active time by task" }).waitFor();
    expect(await core.storedSetting("stats.group_by")).toBe("task");
    await stats.getByRole("button", { name: "Answer the mail · 3/10/2025 · 40m" }).focus();
    await page.keyboard.press("Enter");
    const activity = stats.getByRole("region", { name: "Daily activity" });
    await activity.getByRole("heading", { name: "Answer the mail · Mon, Mar 10" }).waitFor();
    expect(await activity.getByRole("row").allTextContents()).toEqual(["ActivityTime", "Thunderbird40m"]);
    const byTask = stats.getByRole("region", { name: "Time by task" });
    await byTask.getByText("26m total · 30m planned · 4m under plan").waitFor();
    await paneShot("stats-by-task-light");

    // The sessions, newest first, open their detail.
    const sessions = stats.getByRole("region", { name: "Session on-task percentages" });
    expect(await sessions.getByRole("button").allTextContents()).toEqual(["Write release notes", "Answer the mail"]);
    // The editor was the task's own; the mail had no workspace to be on.
    expect(await sessions.getByRole("cell", { name: /%|—/ }).allTextContents()).toEqual(["77%", "—"]);
    await sessions.getByRole("button", { name: "Write release notes" }).click();
    const detail = page.getByRole("dialog", { name: "Session detail" });
    await detail.getByText("Pomodoro (25m) · Not done yet").waitFor();
    const fact = async (term: string) => (await detail.locator(".detail-fact").filter({ hasText: term }).locator("dd").textContent()) ?? "";
    expect(await fact("Active time")).toBe("26m");
    expect(await fact("Tracked activity")).toBe("26m");
    expect(await fact("Idle")).toBe("0s");
    expect(await fact("On-task")).toBe("77%");
    expect(await fact("Ended")).not.toBe("In progress");
    await detail.getByRole("region", { name: "Where to pick up" }).getByText("Add the upgrade notes").waitFor();
    expect(await detail.getByRole("region", { name: "Activity" }).getByRole("row").allTextContents()).toEqual([
      "ActivityTime",
      "Editor20m",
      "Firefox6m",
    ]);
    await shot("session-detail-light");
    await browser.followTheme("dark");
    await shot("session-detail-dark");
    await browser.followTheme("light");
    await page.keyboard.press("Escape");
    await detail.waitFor({ state: "hidden" });

    // The week before had nothing.
    await stats.getByRole("button", { name: "Previous week" }).click();
    await stats.getByRole("heading", { name: "Mar 3, 2025 – Mar 9, 2025" }).waitFor();
    await stats.getByText("No sessions this week").waitFor();
    await stats.getByText("0s", { exact: true }).waitFor();
    expect(await stats.locator(".chart-guide text").allTextContents()).toEqual(["0m", "30m", "1h"]);

    // The grouping survives a reload.
    await page.reload();
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Stats" }).click();
    await page.getByRole("group", { name: "Daily active time by task" }).waitFor();
  });
});
