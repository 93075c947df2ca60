import { describe, expect, it } from "vitest";
import { eventually } from "./harness";
import { core, browser, TODAY, FRIDAY, createTask, card, openMain, useMainWindow } from "./mainWindow";

useMainWindow();

// A week with projects, checklists, notes, a repeat, a workspace and overlapping blocks.
async function plannedWeek() {
  const site = (await core.invoke("project_create", { name: "Website relaunch" })) as { id: string };
  const home = (await core.invoke("project_create", { name: "Household" })) as { id: string };
  await core.invoke("project_create", { name: "Reading list" });
  const review = await createTask({
    title: "Review pull requests",
    project_id: site.id,
    scheduled_date: TODAY,
    planned_minutes: 45,
    next_step: "Start with the export change",
  });
  await core.invoke("task_checklist_save", {
    taskId: review.id,
    items: [
      { text: "API", done: true },
      { text: "Calendar", done: false },
      { text: "Docs", done: false },
    ],
  });
  const notes = await createTask({
    title: "Write release notes",
    project_id: site.id,
    scheduled_date: TODAY,
    planned_minutes: 90,
    notes: "Cover the new export and the calendar.",
  });
  await core.invoke("workspace_save", {
    taskId: notes.id,
    entries: [{ item_id: null, kind: "open", app_path: null, target_kind: "url", target: "https://example.com/changelog", label: "Changelog", enabled: true }],
  });
  const bill = await createTask({ title: "Pay the electricity bill", project_id: home.id, scheduled_date: TODAY, planned_minutes: 15 });
  const standup = await createTask({ title: "Morning stand-up", project_id: site.id, scheduled_date: TODAY });
  await core.invoke("task_complete", { id: standup.id });
  const plants = await createTask({ title: "Water the plants", project_id: home.id, scheduled_date: TODAY });
  await core.invoke("recurrence_set", {
    taskId: plants.id,
    rule: { freq: "weekly", interval: 1, weekdays: 1 + 4 + 16, month_day: null, start_date: TODAY, end_date: null },
  });
  await createTask({ title: "Plan the next sprint", project_id: site.id, scheduled_date: "2025-03-13", planned_minutes: 60 });
  await createTask({ title: "Dentist", project_id: home.id, scheduled_date: FRIDAY });
  await createTask({ title: "Fix the flaky upload test", project_id: site.id, scheduled_date: "2025-03-06" });
  await createTask({ title: "Sort the photo archive", project_id: home.id });
  await createTask({ title: "Read the design notes" });
  await core.invoke("time_block_create", { taskId: review.id, date: TODAY, startMinute: 540, endMinute: 585 });
  await core.invoke("time_block_create", { taskId: notes.id, date: TODAY, startMinute: 570, endMinute: 660 });
  await core.invoke("time_block_create", { taskId: bill.id, date: TODAY, startMinute: 690, endMinute: 705 });
}

describe("the look of the main window", () => {
  it("shows a planned week on the board with the day calendar and the Tasks tab, light and dark", async () => {
    await plannedWeek();
    const { page } = browser;
    await openMain({ review: true });
    // The overdue task is offered for review first.
    await page.getByRole("dialog", { name: "Review unfinished tasks" }).getByRole("button", { name: "Later" }).click();
    await card("Write release notes").waitFor();
    await page.getByRole("group", { name: "Write release notes, 09:30 to 11:00" }).waitFor();
    await page.locator(".calendar-scroll").evaluate((el) => (el.scrollTop = 510 * 4));
    // Overlapping blocks share the width.
    const [a, b] = await Promise.all(
      ["Review pull requests, 09:00 to 09:45", "Write release notes, 09:30 to 11:00"].map((n) => page.getByRole("group", { name: n }).boundingBox()),
    );
    expect(Math.abs(a!.width - b!.width)).toBeLessThan(2);
    expect(b!.x).toBeGreaterThan(a!.x + a!.width - 2);
    await expect.poll(() => card("Review pull requests").getByRole("button", { name: /Checklist for Review pull requests: 1\/3 done/ }).count()).toBe(1);
    const today = page.locator(`.board-day[data-date="${TODAY}"]`);
    expect(await card("Water the plants", today).getByRole("img", { name: "Every week on Mon, Wed, Fri" }).count()).toBe(1);
    expect(await card("Water the plants", page.locator(`.board-day[data-date="${FRIDAY}"]`)).count()).toBe(1);
    expect(await card("Review pull requests").textContent()).toContain("blocked 45m");
    expect(await card("Morning stand-up").getAttribute("class")).toContain("completed-card");
    await page.mouse.move(0, 0);
    await browser.screenshot("main-board-light");

    // The checklist opens over the card on hover.
    await card("Review pull requests").getByRole("button", { name: /Checklist for/ }).hover();
    const checklist = page.getByRole("dialog", { name: "Checklist for Review pull requests" });
    await checklist.getByRole("checkbox", { name: "Calendar" }).click();
    await eventually("the item is stored", async () => Number((await core.query("SELECT COUNT(*) FROM checklist_item WHERE done = 1"))[0][0]) === 2);
    await browser.screenshot("main-checklist-light");
    // The ticked box keeps the focus, so the popover stays until the pointer and the focus leave.
    await page.mouse.move(0, 0);
    await page.getByRole("heading", { name: "Home", level: 1 }).click();
    await checklist.waitFor({ state: "hidden" });

    await browser.followTheme("dark");
    await browser.screenshot("main-board-dark");

    await page.getByRole("tab", { name: /^Tasks/ }).click();
    await page.getByRole("tabpanel").getByRole("region", { name: "Overdue" }).waitFor();
    await browser.screenshot("main-tasks-tab-dark");
    await browser.followTheme("light");
    await browser.screenshot("main-tasks-tab-light");
  });
});
