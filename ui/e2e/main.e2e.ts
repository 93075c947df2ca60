import { describe, expect, it } from "vitest";
import { eventually, letGo, moveOver, overArea, pickUp, settled } from "./harness";
import { core, browser, NOW, TODAY, YESTERDAY, FRIDAY, createTask, stored, dayTitles, storedDay, card, centre, drag, grip, openMain, blockRows, idOf, useMainWindow } from "./mainWindow";

useMainWindow();

describe("the main window against the real core", () => {
  it("adds a task with the day's quick-add and shows it on the board", async () => {
    const page = await openMain();
    expect(await page.locator(".board-day").count()).toBe(7);
    expect(await page.locator(".board-day.today").getAttribute("data-date")).toBe(TODAY);
    expect(await page.getByRole("heading", { level: 2, name: /Mar 10, 2025 – Mar 16, 2025/ }).count()).toBe(1);
    const field = page.getByLabel(`Add task for ${FRIDAY}`, { exact: true });
    await field.fill("Write the quarterly report");
    await field.press("Enter");
    expect(await field.inputValue()).toBe("");
    await eventually("the card shows on Friday", async () => (await dayTitles(FRIDAY)).includes("Write the quarterly report"));
    const rows = await core.query("SELECT title, scheduled_date, project_id, status FROM task");
    expect(rows).toEqual([["Write the quarterly report", FRIDAY, null, "todo"]]);
    await browser.screenshot("board-after-quick-add");
  });

  it("names a page icon that loads, so no browser asks for a missing one", async () => {
    const page = await openMain();
    // What a browser would load: the declared icon, else /favicon.ico.
    const icon = await page.evaluate(async () => {
      const link = document.querySelector<HTMLLinkElement>('link[rel~="icon"]');
      const href = link ? link.href : new URL("/favicon.ico", location.href).href;
      // A data: URL asks no server (and the page's policy lets it connect to its own origin only).
      return { href, ok: href.startsWith("data:") || (await fetch(href)).ok };
    });
    expect(icon).toEqual({ href: "data:,", ok: true });
  });

  it("shows a refused session query as an error and offers no start, not a broken page", async () => {
    const { page } = browser;
    await page.route("**/__bridge/invoke*", async (route) => {
      const command = JSON.parse(route.request().postData() ?? "{}").invoke as string;
      if (command !== "session_current") return route.continue();
      const body = JSON.stringify({ ok: false, error: "Command session_current not found" });
      return route.fulfill({ status: 200, contentType: "application/json", body });
    });
    await createTask({ title: "Write", scheduled_date: TODAY });
    await openMain();
    await page.getByRole("alert").filter({ hasText: "Command session_current not found" }).waitFor();
    await card("Write").waitFor();
    // Without a known session nothing can be started.
    expect(await page.getByRole("button", { name: "Start Write", exact: true }).isDisabled()).toBe(true);
  });

  it("moves a card to another day and reorders a day with real pointer drags", async () => {
    for (const title of ["Alpha", "Bravo", "Charlie"]) await createTask({ title, scheduled_date: TODAY });
    const page = await openMain();
    await eventually("the cards are shown", async () => (await dayTitles(TODAY)).length === 3);
    expect(await dayTitles(TODAY)).toEqual(["Alpha", "Bravo", "Charlie"]);

    // Charlie onto the upper half of Alpha: first of the day.
    const alpha = await card("Alpha").boundingBox();
    await drag(page, await grip(card("Charlie")), { x: alpha!.x + alpha!.width / 2, y: alpha!.y + 8 }, `day:${TODAY}:${await idOf("Alpha")}`);
    await eventually("Charlie is first", async () => (await storedDay(TODAY)).join() === "Charlie,Alpha,Bravo");
    await eventually("the board shows it", async () => (await dayTitles(TODAY)).join() === "Charlie,Alpha,Bravo");
    expect(browser.commands.filter((c) => c === "task_schedule")).toHaveLength(1);

    // Dropped back where it was: nothing is sent.
    const sent = (await browser.sent()).length;
    const bravo = await grip(card("Bravo"));
    await drag(page, bravo, { x: bravo.x, y: bravo.y + 3 }, `day:${TODAY}:${await idOf("Bravo")}`);
    await page.locator(".task-card.dragging").waitFor({ state: "detached" });
    expect((await browser.sent()).slice(sent).filter((c) => c === "task_schedule" || c === "task_reorder")).toEqual([]);

    // Alpha onto Thursday's empty list.
    const thursday = page.locator(`.board-day[data-date="2025-03-13"] .task-drop-zone`);
    await drag(page, await grip(card("Alpha")), await centre(thursday), "day:2025-03-13");
    await eventually("Alpha is on Thursday", async () => (await stored((await idOf("Alpha")))).scheduled_date === "2025-03-13");
    await eventually("the board shows it", async () => (await dayTitles("2025-03-13")).join() === "Alpha");
    expect(await dayTitles(TODAY)).toEqual(["Charlie", "Bravo"]);
    await browser.screenshot("board-after-drags");
  });

  it("drops a Tasks-tab card on the card under the pointer after the list scrolled beneath the held card", async () => {
    const titles = Array.from({ length: 12 }, (_, i) => `Loose ${String(i + 1).padStart(2, "0")}`);
    for (const title of titles) await createTask({ title });
    await core.invoke("settings_set", { key: "ui.right_panel_tab", value: "tasks" });
    const page = await openMain();
    const panel = page.getByRole("tabpanel");
    // All of the list is rendered, and it is taller than the panel.
    await card("Loose 12", panel).waitFor();
    expect(await panel.locator(".tasks-panel").evaluate((el) => el.scrollHeight - el.clientHeight)).toBeGreaterThan(100);
    const zone = (title: string) => idOf(title).then((id) => `panel:none:unscheduled:${id}`);
    const first = (await card("Loose 01", panel).boundingBox())!;
    const pitch = (await card("Loose 02", panel).boundingBox())!.y - first.y;

    await browser.quiet(page);
    const from = await grip(card("Loose 01", panel));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 4, from.y + 12, { steps: 4 });
    await page.locator(".drag-preview").waitFor();
    const at = { x: from.x, y: first.y + 3.5 * pitch };
    await page.mouse.move(at.x, at.y, { steps: 8 });
    await overArea(page, await zone("Loose 04"));
    // The next card down is under the pointer once the list has scrolled.
    await panel.locator(".tasks-panel").evaluate((el, by) => (el.scrollTop += by), pitch);
    await page.mouse.move(at.x, at.y + 1);
    await overArea(page, await zone("Loose 05"));
    await page.mouse.up();
    const order = ["Loose 02", "Loose 03", "Loose 04", "Loose 05", "Loose 01", "Loose 06"];
    await eventually("Loose 01 is stored after Loose 05", async () =>
      (await core.query("SELECT title FROM task ORDER BY sort_order, id")).slice(0, 6).map((r) => String(r[0])).join() === order.join(),
    );
  });

  it("moves a card with the keyboard, and opens it with Enter", async () => {
    for (const title of ["Alpha", "Bravo"]) await createTask({ title, scheduled_date: TODAY });
    const page = await openMain();
    await card("Bravo").waitFor();
    await card("Bravo").focus();
    const [alphaId, bravoId] = await Promise.all(["Alpha", "Bravo"].map(idOf));
    await pickUp(page);
    await moveOver(page, "ArrowUp", `day:${TODAY}:${alphaId}`);
    await letGo(page);
    await eventually("Bravo is first", async () => (await storedDay(TODAY)).join() === "Bravo,Alpha");
    await eventually("the board shows it", async () => (await dayTitles(TODAY)).join() === "Bravo,Alpha");
    // The card keeps the focus after it settled.
    await eventually("Bravo has the focus", async () =>
      (await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "")).startsWith("Bravo."),
    );

    // Picked up and put down again with Escape: nothing changes and nothing is sent.
    const sent = (await browser.sent()).length;
    await pickUp(page);
    await moveOver(page, "ArrowDown", `day:${TODAY}:${alphaId}`);
    await letGo(page, "Escape");
    expect((await browser.sent()).slice(sent).filter((c) => c.startsWith("task_"))).toEqual([]);
    expect(await storedDay(TODAY)).toEqual(["Bravo", "Alpha"]);
    expect(bravoId).not.toBe(alphaId);

    await card("Alpha").focus();
    await page.keyboard.press("Enter");
    const editor = page.getByRole("dialog", { name: "Edit task" });
    await editor.waitFor();
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });
    // A click on a card's control is the control's own: the Start button does not open the editor.
    await card("Alpha").getByRole("button", { name: "Start a pomodoro for Alpha" }).click({ force: true });
    await settled(page);
    expect(await editor.count()).toBe(0);
  });

  it("ticks one checklist item after another by keyboard in the card's popover", async () => {
    const task = await createTask({ title: "Pack for the trip", scheduled_date: TODAY });
    await core.invoke("task_checklist_save", {
      taskId: task.id,
      items: ["Passport", "Charger", "Tickets"].map((text) => ({ text, done: false })),
    });
    const page = await openMain();
    const chip = card("Pack for the trip").getByRole("button", { name: "Checklist for Pack for the trip: 0/3 done" });
    await chip.focus();
    const popover = page.getByRole("dialog", { name: "Checklist for Pack for the trip" });
    await popover.getByRole("checkbox", { name: "Passport" }).waitFor();
    const done = async () => (await core.query("SELECT text FROM checklist_item WHERE done = 1 ORDER BY text")).map((r) => String(r[0])).join();
    const focused = () => page.evaluate(() => document.activeElement?.closest("label")?.textContent ?? document.activeElement?.tagName);

    await page.keyboard.press("Tab");
    expect(await focused()).toBe("Passport");
    await page.keyboard.press("Space");
    await eventually("Passport is stored done", async () => (await done()) === "Passport");
    await browser.quiet();
    // The save kept the focus on the box and the popover open.
    expect(await focused()).toBe("Passport");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Space");
    await eventually("Charger is stored done too", async () => (await done()) === "Charger,Passport");
    await browser.quiet();
    expect(await focused()).toBe("Charger");
    await popover.getByRole("checkbox", { name: "Charger" }).and(page.locator(":checked")).waitFor();
    await page.locator(".checklist-popover").screenshot({ path: browser.screenshotPath("checklist-by-keyboard") });
    await page.keyboard.press("Escape");
    await popover.waitFor({ state: "hidden" });
    await page.getByRole("button", { name: "Checklist for Pack for the trip: 2/3 done" }).waitFor();
  });

  it("plans the week by keyboard: a card goes to the next day and back, and from Sunday onto the calendar", async () => {
    const alpha = await createTask({ title: "Alpha", scheduled_date: TODAY });
    await createTask({ title: "Bravo", scheduled_date: TODAY });
    const charlie = await createTask({ title: "Charlie", scheduled_date: "2025-03-13" });
    const sunday = await createTask({ title: "Sunday chores", scheduled_date: "2025-03-16", planned_minutes: 30 });
    const page = await openMain();
    await card("Charlie").waitFor();

    // Right: beside Charlie, the card at the same height on Thursday.
    await card("Alpha").focus();
    await pickUp(page);
    await moveOver(page, "ArrowRight", `day:2025-03-13:${charlie.id}`);
    await letGo(page);
    await eventually("Alpha is stored on Thursday", async () => (await stored(alpha.id)).scheduled_date === "2025-03-13");
    await eventually("the board shows it first on Thursday", async () => (await dayTitles("2025-03-13")).join() === "Alpha,Charlie");
    expect(await dayTitles(TODAY)).toEqual(["Bravo"]);

    // Left: back onto Wednesday.
    await eventually("Alpha has the focus", async () =>
      (await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "")).startsWith("Alpha."),
    );
    await pickUp(page);
    await moveOver(page, "ArrowLeft", `day:${TODAY}:${(await idOf("Bravo"))}`);
    await letGo(page);
    await eventually("Alpha is back on Wednesday", async () => (await stored(alpha.id)).scheduled_date === TODAY);
    await browser.screenshot("board-after-keyboard-days");

    // Past Sunday the next drop list is the day calendar beside the board: a time block.
    await card("Sunday chores").focus();
    await pickUp(page);
    await moveOver(page, "ArrowRight", "calendar-day");
    await letGo(page);
    await eventually("the block is stored", async () => (await blockRows()).length === 1);
    const [[start, end, date]] = await blockRows();
    expect([end - start, date]).toEqual([30, TODAY]);
    expect(String((await core.query(`SELECT task_id FROM time_block`))[0][0])).toBe(sunday.id);
  });

  it("plans a time block by dragging a card onto the calendar, resizes and moves it, and undoes a move that removed it", async () => {
    await createTask({ title: "Draft slides", scheduled_date: TODAY, planned_minutes: 60 });
    const page = await openMain();
    const calendar = page.getByRole("region", { name: "Day calendar" });
    await calendar.getByText("Drag a task here to plan time").waitFor();
    const grid = page.locator(".calendar-grid");
    const box = (await grid.boundingBox())!;
    const boardScroll = () => page.locator(".board-scroll").evaluate((el) => el.scrollLeft);
    const scrolled = await boardScroll();
    // 11:00 is 660 minutes at 4 px each below the grid's top.
    await drag(page, await grip(card("Draft slides")), { x: box.x + box.width / 2, y: box.y + 660 * 4 + 5 }, "calendar-day");
    await eventually("the block is stored", async () => JSON.stringify(await blockRows()) === JSON.stringify([[660, 720, TODAY]]));
    // Carried past the board's edge, the card did not slide the board along.
    expect(await boardScroll()).toBe(scrolled);
    const block = page.getByRole("group", { name: "Draft slides, 11:00 to 12:00" });
    await block.waitFor();
    await eventually("the board counts the blocked time", async () => (await card("Draft slides").textContent())!.includes("blocked 1h"));

    // The bottom edge 30 minutes down, with the block well inside the view. Blocks cannot be
    // dragged while the page's blocks are being saved or reloaded: each drag waits for the answers.
    await browser.quiet();
    await page.locator(".calendar-scroll").evaluate((el) => (el.scrollTop = 600 * 4));
    const bottom = (await page.getByRole("button", { name: "Resize end of Draft slides" }).boundingBox())!;
    const from = { x: bottom.x + bottom.width / 2, y: bottom.y + bottom.height / 2 };
    await drag(page, from, { x: from.x, y: from.y + 120 }, () => page.getByRole("group", { name: "Draft slides, 11:00 to 12:30" }).waitFor());
    await eventually("the block ends at 12:30", async () => JSON.stringify(await blockRows()) === JSON.stringify([[660, 750, TODAY]]));
    // The whole block an hour up.
    await page.getByRole("group", { name: "Draft slides, 11:00 to 12:30" }).waitFor();
    await browser.quiet();
    await page.locator(".calendar-scroll").evaluate((el) => (el.scrollTop = 540 * 4));
    const title = await centre(page.getByRole("group", { name: "Draft slides, 11:00 to 12:30" }).locator(".block-title"));
    await drag(page, title, { x: title.x, y: title.y - 240 }, () => page.getByRole("group", { name: "Draft slides, 10:00 to 11:30" }).waitFor());
    await eventually("the block runs 10:00 to 11:30", async () => JSON.stringify(await blockRows()) === JSON.stringify([[600, 690, TODAY]]));
    await page.getByRole("group", { name: "Draft slides, 10:00 to 11:30" }).waitFor();

    // To Thursday on the board: the block goes, Undo brings task and block back. Wednesday
    // and Thursday are brought to the middle of the board first, away from the edges where
    // a drag scrolls the board.
    const thursday = page.locator(`.board-day[data-date="2025-03-13"] .task-drop-zone`);
    await page.locator('.board-day[data-date="2025-03-13"]').evaluate((el) => el.scrollIntoView({ inline: "start", block: "nearest" }));
    await page.locator(".board-scroll").evaluate((el) => (el.scrollLeft -= 200));
    await browser.quiet();
    await settled(page);
    await drag(page, await grip(card("Draft slides")), await centre(thursday), "day:2025-03-13");
    const toast = page.getByRole("status").filter({ hasText: "Moved task; its previous time blocks were removed." });
    await toast.waitFor();
    expect(await blockRows()).toEqual([]);
    expect((await stored(await idOf("Draft slides"))).scheduled_date).toBe("2025-03-13");
    await browser.screenshot("undo-toast");
    await toast.getByRole("button", { name: "Undo", exact: true }).click();
    await toast.waitFor({ state: "hidden" });
    expect((await stored(await idOf("Draft slides"))).scheduled_date).toBe(TODAY);
    expect(await blockRows()).toEqual([[600, 690, TODAY]]);
    await eventually("the board shows it on Wednesday again", async () => (await dayTitles(TODAY)).join() === "Draft slides");
    await page.getByRole("group", { name: "Draft slides, 10:00 to 11:30" }).waitFor();

    // Delete with the key while the block has focus.
    await page.getByRole("group", { name: "Draft slides, 10:00 to 11:30" }).focus();
    await page.keyboard.press("Delete");
    await eventually("the block is gone", async () => (await blockRows()).length === 0);
  });

  it("switches the planning tab and collapses both side panels; the layout settings are stored", async () => {
    await createTask({ title: "Loose end" });
    await createTask({ title: "Late", scheduled_date: "2025-03-03" });
    const page = await openMain();
    const tasksTab = page.getByRole("tab", { name: "Tasks, 1 unscheduled" });
    await tasksTab.click();
    await eventually("Tasks is selected", async () => (await tasksTab.getAttribute("aria-selected")) === "true");
    expect(await core.storedSetting("ui.right_panel_tab")).toBe("tasks");
    const panel = page.getByRole("tabpanel");
    expect(await panel.getAttribute("id")).toBe("panel-tasks");
    await panel.getByRole("region", { name: "Overdue" }).getByText("Late").waitFor();
    await panel.getByRole("region", { name: "No project" }).getByText("Loose end").waitFor();
    await browser.screenshot("tasks-tab-light");

    const sidebar = page.getByRole("complementary", { name: "Sidebar" });
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    expect(await core.storedSetting("ui.sidebar_collapsed")).toBe(true);
    await eventually("the sidebar is narrow", async () => (await sidebar.boundingBox())!.width === 60);

    await page.getByRole("button", { name: "Collapse right panel" }).click();
    await page.getByRole("button", { name: "Expand right panel" }).waitFor();
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(true);
    expect(await page.getByRole("tabpanel").count()).toBe(0);
    // The overdue count stays in sight.
    await page.getByLabel("1 overdue").waitFor();
    await eventually("the panel is narrow", async () => (await page.getByRole("complementary", { name: "Planning panel" }).boundingBox())!.width === 60);
    await browser.screenshot("both-collapsed");

    // The Calendar tab of a collapsed panel selects the tab, then expands the panel.
    await page.getByRole("tab", { name: "Calendar" }).click();
    await page.getByRole("region", { name: "Day calendar" }).waitFor();
    expect(await core.storedSetting("ui.right_panel_tab")).toBe("calendar");
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(false);

    await page.reload();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    expect(await page.getByRole("tab", { name: "Calendar" }).getAttribute("aria-selected")).toBe("true");
  });

  it("creates a project, orders projects by dragging them in the sidebar, and moves a task between Tasks-tab groups", async () => {
    for (const name of ["Alpha", "Bravo"]) await core.invoke("project_create", { name });
    await createTask({ title: "Loose task" });
    await core.invoke("settings_set", { key: "ui.right_panel_tab", value: "tasks" });
    const page = await openMain();
    const nav = page.getByRole("navigation", { name: "Main navigation" });

    await nav.getByRole("button", { name: "New project" }).click();
    const dialog = page.getByRole("dialog", { name: "New project" });
    expect(await dialog.getByRole("button", { name: "Create project" }).isDisabled()).toBe(true);
    await dialog.getByLabel("Name").fill("  Charlie  ");
    await dialog.getByRole("button", { name: "Create project" }).click();
    await dialog.waitFor({ state: "hidden" });
    await page.getByRole("region", { name: "Charlie" }).getByLabel("Project name").waitFor();
    expect(await page.getByLabel("Project name").inputValue()).toBe("Charlie");
    expect(await nav.getByRole("button", { name: "Charlie (0 open)" }).getAttribute("aria-current")).toBe("page");

    const projectOrder = async () =>
      (await core.query("SELECT name FROM project ORDER BY sort_order, id")).map((r) => String(r[0])).join();
    expect(await projectOrder()).toBe("Alpha,Bravo,Charlie");
    const alpha = (await nav.getByRole("button", { name: "Alpha (0 open)" }).boundingBox())!;
    const alphaProject = String((await core.query("SELECT id FROM project WHERE name = 'Alpha'"))[0][0]);
    await drag(page, await centre(nav.getByRole("button", { name: "Charlie (0 open)" })), { x: alpha.x + alpha.width / 2, y: alpha.y + 4 }, alphaProject);
    await eventually("Charlie comes first", async () => (await projectOrder()) === "Charlie,Alpha,Bravo");
    expect(await nav.locator(".project-item .nav-label.truncate").allTextContents()).toEqual(["Charlie", "Alpha", "Bravo"]);

    // From the No project group into Bravo's group.
    const panel = page.getByRole("tabpanel");
    const bravo = panel.getByRole("region", { name: "Bravo" });
    const bravoId = String((await core.query("SELECT id FROM project WHERE name = 'Bravo'"))[0][0]);
    await drag(page, await grip(card("Loose task", panel)), await centre(bravo.locator(".task-list.unscheduled")), `panel:${bravoId}:unscheduled`);
    await eventually("the task is in Bravo", async () => (await stored(await idOf("Loose task"))).project_id === bravoId);
    await bravo.getByText("Loose task").waitFor();
    await nav.getByRole("button", { name: "Bravo (1 open)" }).waitFor();
    expect(browser.commands).toContain("task_move_project");

    await bravo.getByRole("button", { name: "Bravo" }).click();
    await page.getByRole("region", { name: "Bravo" }).getByLabel("Project name").waitFor();
  });

  it("fits the Home heading and the panel bar into the main window's own 800 × 600", async () => {
    const { page } = browser;
    await page.setViewportSize({ width: 800, height: 600 });
    await openMain();
    const fits = await page.evaluate(() => {
      const range = document.querySelector<HTMLElement>(".week-range")!;
      const thisWeek = Array.from(document.querySelectorAll<HTMLButtonElement>(".week-nav button")).find((b) => b.textContent === "This week")!;
      const pane = document.querySelector(".middle-pane")!.getBoundingClientRect();
      const toggle = document.querySelector(".panel-toggle")!.getBoundingClientRect();
      const lineHeight = parseFloat(getComputedStyle(thisWeek).lineHeight) || 20;
      return {
        rangeWhole: range.scrollWidth <= range.clientWidth && range.getBoundingClientRect().right <= pane.right,
        thisWeekOneLine: thisWeek.getBoundingClientRect().height < lineHeight * 2,
        toggleClearOfEdge: innerWidth - toggle.right >= 8,
      };
    });
    await browser.screenshot("main-800x600");
    expect(fits).toEqual({ rangeWhole: true, thisWeekOneLine: true, toggleClearOfEdge: true });
  });

  it("collapses the sidebar in a narrow window until it is expanded, and again after a resize", async () => {
    const { page } = browser;
    await page.setViewportSize({ width: 1000, height: 760 });
    await openMain();
    const sidebar = page.getByRole("complementary", { name: "Sidebar" });
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    expect(await core.storedSetting("ui.sidebar_collapsed")).toBeUndefined();
    await browser.screenshot("narrow-window");
    await page.getByRole("button", { name: "Expand sidebar" }).click();
    await page.getByRole("button", { name: "Collapse sidebar" }).waitFor();
    expect(await core.storedSetting("ui.sidebar_collapsed")).toBe(false);
    await eventually("the sidebar is wide", async () => (await sidebar.boundingBox())!.width === 224);
    await page.setViewportSize({ width: 990, height: 760 });
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
  });

  it("unschedules a board card dropped on the Tasks tab, and opens the calendar when one is held over its tab", async () => {
    await createTask({ title: "Stretch goal", scheduled_date: TODAY });
    await createTask({ title: "Other", scheduled_date: TODAY });
    await core.invoke("settings_set", { key: "ui.right_panel_collapsed", value: true });
    const page = await openMain();
    // The stored layout is drawn as stored, not animated into place after the page opened.
    expect(await page.locator(".right-panel").evaluate((el) => el.getBoundingClientRect().width)).toBe(60);
    await card("Stretch goal").waitFor();

    await drag(page, await grip(card("Stretch goal")), await centre(page.getByRole("tab", { name: /^Tasks/ })), "tasks-tab");
    await eventually("it has no day", async () => (await stored(await idOf("Stretch goal"))).scheduled_date === null);
    await eventually("it left the board", async () => (await dayTitles(TODAY)).join() === "Other");
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(true);

    // Held over the collapsed Calendar tab: nothing before 400 ms, the calendar after. The
    // page's clock stands still meanwhile, so only the held time counts.
    const tab = await centre(page.getByRole("tab", { name: "Calendar" }));
    const from = await grip(card("Other"));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 4, from.y + 12, { steps: 4 });
    await page.locator(".drag-preview").waitFor();
    await page.clock.pauseAt(NOW);
    const sent = (await browser.sent()).length;
    await page.mouse.move(tab.x, tab.y, { steps: 12 });
    await page.locator("#tab-calendar.drop-over").waitFor();
    await page.clock.runFor(399);
    await browser.quiet();
    expect((await browser.sent()).slice(sent)).not.toContain("settings_set"); // not yet
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(true);
    await page.clock.runFor(2);
    await page.getByRole("region", { name: "Day calendar" }).waitFor();
    expect(await core.storedSetting("ui.right_panel_collapsed")).toBe(false);
    await page.clock.resume();
    await page.keyboard.press("Escape");
    await page.mouse.up();
  });

  it("asks what to do with yesterday's unfinished task and applies the choice", async () => {
    await createTask({ title: "Call the plumber", scheduled_date: YESTERDAY });
    await createTask({ title: "Old idea", scheduled_date: "2025-03-07" });
    const { page } = browser;
    await page.goto(core.url + "/");
    const dialog = page.getByRole("dialog", { name: "Review unfinished tasks" });
    await dialog.waitFor();
    // The session's state, which the review waits for, is asked before the completed list,
    // which can run to tens of MB.
    await browser.quiet();
    const started = await browser.sent();
    expect(started).toContain("tasks_list_completed");
    expect(started.indexOf("session_current")).toBeGreaterThanOrEqual(0);
    expect(started.indexOf("session_current")).toBeLessThan(started.indexOf("tasks_list_completed"));
    await dialog.getByText("These tasks were planned for an earlier day. Choose what to do with each one.").waitFor();
    const plumber = dialog.getByRole("group", { name: "Plan for Call the plumber" });
    expect(await plumber.getByRole("button", { name: "Bring to today" }).getAttribute("aria-pressed")).toBe("true");
    await dialog.locator(".review-row").filter({ hasText: "Call the plumber" }).getByText("Yesterday").waitFor();
    await dialog.getByRole("group", { name: "Plan for Old idea" }).getByRole("button", { name: "Unschedule" }).click();
    await browser.screenshot("review-light");
    await dialog.getByRole("button", { name: "Apply" }).click();
    await dialog.waitFor({ state: "hidden" });

    expect((await stored(await idOf("Call the plumber"))).scheduled_date).toBe(TODAY);
    expect((await stored(await idOf("Old idea"))).scheduled_date).toBeNull();
    await eventually("the board shows it today", async () => (await dayTitles(TODAY)).join() === "Call the plumber");
    expect(await core.storedSetting("review.last_shown_date")).toBe(TODAY);

    // Once a day only.
    await page.reload();
    await page.getByRole("region", { name: "Week board" }).waitFor();
    await card("Call the plumber").waitFor();
    await browser.quiet();
    await settled(page);
    expect(await dialog.count()).toBe(0);
  });

  it("asks for the board and the session before the views inside it ask for theirs, and draws the cards the window shows in the first frame with cards", async () => {
    for (let i = 1; i <= 40; i++) await createTask({ title: `Task ${i}`, scheduled_date: TODAY });
    await browser.page.addInitScript(() => {
      // Each frame, before it is painted, until one shows a card of today's column.
      const first: { cards?: { count: number; bottom: number; height: number } } = {};
      (window as unknown as { __firstCards: typeof first }).__firstCards = first;
      const frame = () => {
        const cards = Array.from(document.querySelectorAll(".board-day.today .task-drop-zone > .task-card"));
        if (cards.length === 0) return void requestAnimationFrame(frame);
        const bottom = Math.max(...cards.map((c) => c.getBoundingClientRect().bottom));
        first.cards = { count: cards.length, bottom, height: window.innerHeight };
      };
      requestAnimationFrame(frame);
    });
    const page = await openMain();
    await card("Task 1").waitFor();
    await browser.quiet();
    const sent = await browser.sent();
    const at = (command: string) => {
      expect(sent).toContain(command);
      return sent.indexOf(command);
    };
    for (const own of ["settings_get", "projects_list", "board_week", "session_current"]) {
      for (const inner of ["time_blocks_day", "update_status"]) expect(at(own)).toBeLessThan(at(inner));
    }
    const first = await page.evaluate(() => (window as unknown as { __firstCards: { cards?: { count: number; bottom: number; height: number } } }).__firstCards.cards);
    expect(first).toBeDefined();
    // Not all 40, and none of the window left without its card: a hole would show below the last.
    expect(first!.count).toBeLessThan(40);
    expect(first!.bottom).toBeGreaterThanOrEqual(first!.height);
  });

  it("draws a long day's cards with its first load as far as the window reaches, and more as the pane scrolls", async () => {
    for (let i = 1; i <= 40; i++) await createTask({ title: `Task ${i}`, scheduled_date: TODAY });
    const page = await openMain();
    await card("Task 1").waitFor();
    await browser.quiet();
    await settled(page);
    // The column's cards in the document, and where the window and its 240 px margin end.
    const drawn = () =>
      page.locator(`.board-day[data-date="${TODAY}"] .task-drop-zone`).evaluate((list) => ({
        reach: window.innerHeight + 240,
        cards: Array.from(list.querySelectorAll(":scope > .task-card")).map((c) => {
          const r = c.getBoundingClientRect();
          return { title: c.querySelector(".task-title")?.textContent, top: r.top, bottom: r.bottom };
        }),
      }));
    const first = await drawn();
    // From the first card on, each card that starts within reach and none past it.
    expect(first.cards.map((c) => c.title)).toEqual(first.cards.map((_, i) => `Task ${i + 1}`));
    expect(first.cards.length).toBeLessThan(40);
    const last = first.cards[first.cards.length - 1];
    expect(last.top).toBeLessThanOrEqual(first.reach + 1);
    expect(last.bottom + 8).toBeGreaterThan(first.reach - 1);

    await page.locator(".middle-pane").evaluate((el) => (el.scrollTop += 1000));
    const next = `Task ${first.cards.length + 1}`;
    await eventually("the next cards are drawn", async () => (await drawn()).cards.some((c) => c.title === next));
  });
});
