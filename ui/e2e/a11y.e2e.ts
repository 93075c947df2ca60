import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { axeFindings, byRule, type Finding } from "./axe";
import { eventually } from "./harness";
import { core, browser, TODAY, FRIDAY, createTask, card, openMain, useMainWindow } from "./mainWindow";

useMainWindow();

// A week with projects, a checklist, a repeat, a workspace, a block, a done task and an
// overdue one: every kind of card and line the views draw.
async function plannedWeek(): Promise<{ siteId: string }> {
  const site = (await core.invoke("project_create", { name: "Website relaunch" })) as { id: string };
  const home = (await core.invoke("project_create", { name: "Household" })) as { id: string };
  const review = await createTask({ title: "Review pull requests", project_id: site.id, scheduled_date: TODAY, planned_minutes: 45, next_step: "Start with the export" });
  await core.invoke("task_checklist_save", { taskId: review.id, items: [{ text: "API", done: true }, { text: "Docs", done: false }] });
  const notes = await createTask({ title: "Write release notes", project_id: site.id, scheduled_date: TODAY, notes: "Cover the export." });
  await core.invoke("workspace_save", {
    taskId: notes.id,
    entries: [{ item_id: null, kind: "open", app_path: null, target_kind: "url", target: "https://example.com/changelog", label: "Changelog", enabled: true }],
  });
  const plants = await createTask({ title: "Water the plants", project_id: home.id, scheduled_date: TODAY });
  await core.invoke("recurrence_set", {
    taskId: plants.id,
    rule: { freq: "weekly", interval: 1, weekdays: 1 + 4 + 16, month_day: null, start_date: TODAY, end_date: null },
  });
  const standup = await createTask({ title: "Morning stand-up", project_id: site.id, scheduled_date: TODAY });
  await core.invoke("task_complete", { id: standup.id });
  await createTask({ title: "Dentist", project_id: home.id, scheduled_date: FRIDAY });
  await createTask({ title: "Fix the flaky upload test", project_id: site.id, scheduled_date: "2025-03-06" });
  await createTask({ title: "Sort the photo archive", project_id: home.id });
  await createTask({ title: "Read the design notes", next_step: "Chapter two" });
  await core.invoke("time_block_create", { taskId: review.id, date: TODAY, startMinute: 600, endMinute: 660 });
  return { siteId: site.id };
}

async function nav(page: Page, name: string | RegExp) {
  await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name, exact: true }).click();
}

describe("accessibility of every view", () => {
  it("finds no violations in any view, light and dark, beyond the fixed colours and labels", async () => {
    await plannedWeek();
    const page = await openMain();
    await card("Write release notes").waitFor();
    const found: Record<string, Finding[]> = {};
    const check = async (view: string, p: Page = page) => {
      await browser.quiet(p);
      for (const theme of ["light", "dark"] as const) {
        await browser.followTheme(theme);
        found[`${view} (${theme})`] = await axeFindings(p);
      }
      await browser.followTheme("light");
    };

    await check("home");
    await page.getByRole("tab", { name: /^Tasks/ }).click();
    await page.getByRole("tabpanel").getByRole("region", { name: "Overdue" }).waitFor();
    await check("Tasks tab");
    await page.getByRole("tab", { name: "Calendar" }).click();

    await nav(page, /^Website relaunch \(/);
    await page.getByLabel("Project name").waitFor();
    await card("Review pull requests").waitFor();
    await check("project");
    await nav(page, "No project");
    await card("Read the design notes").waitFor();
    await check("No project");
    await nav(page, "Completed");
    await page.getByRole("button", { name: "Morning stand-up" }).waitFor();
    await check("Completed");
    await nav(page, "Stats");
    await page.getByRole("heading", { name: /Mar 10, 2025 – Mar 16, 2025/ }).waitFor();
    await check("Stats");
    await nav(page, "Settings");
    await page.getByRole("heading", { name: "Settings" }).first().waitFor();
    await check("Settings");

    await nav(page, "Home");
    await card("Write release notes").click();
    const editor = page.getByRole("dialog", { name: "Edit task" });
    await editor.getByRole("region", { name: "History" }).waitFor();
    await check("task editor");
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });
    await page.getByRole("button", { name: "New project", exact: true }).click();
    await page.getByRole("dialog", { name: "New project" }).waitFor();
    await check("New project");
    await page.keyboard.press("Escape");

    await core.invoke("session_start", { taskId: (await core.query("SELECT id FROM task WHERE title = 'Write release notes'"))[0][0], mode: "open", targetMinutes: null });
    await page.getByRole("region", { name: "Current session" }).waitFor();
    await check("home with a session");

    const bar = await browser.context.newPage();
    await bar.setViewportSize({ width: 320, height: 200 });
    browser.watchPage(bar);
    await bar.goto(core.url + "/?window=focusbar");
    await eventually("the bar shows the session", async () => (await bar.getByText("Write release notes").count()) > 0);
    await check("focus bar", bar);

    const summary = Object.fromEntries(Object.entries(found).map(([view, f]) => [view, byRule(f)]));
    console.log(`axe findings by view: ${JSON.stringify(summary, null, 1)}`);
    const left = Object.entries(found).flatMap(([view, f]) => f.map((x) => `${view}: ${x.rule} (${x.impact}) ${x.targets.join(" ")}: ${x.summary.replace(/\s+/g, " ")}`));
    expect(left).toEqual([]);
  });

  it("keeps each card one focus stop, a list item that a click or Enter opens and Space picks up", async () => {
    await createTask({ title: "Alpha", scheduled_date: TODAY });
    const page = await openMain();
    const alpha = card("Alpha");
    await alpha.waitFor();
    expect(await alpha.evaluate((el) => [el.tagName, el.getAttribute("role"), el.tabIndex])).toEqual(["LI", null, 0]);
    const editor = page.getByRole("dialog", { name: "Edit task" });
    await alpha.focus();
    await page.keyboard.press("Enter");
    await editor.waitFor();
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });
    await alpha.locator(".task-title").click();
    await editor.waitFor();
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });
    await alpha.focus();
    await page.keyboard.press("Space");
    await page.locator(".drag-preview").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".drag-preview").waitFor({ state: "detached" });
    await browser.screenshot("card-focus-after-drag");
  });
});
