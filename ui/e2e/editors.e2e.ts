import { describe, expect, it } from "vitest";
import { eventually, settled } from "./harness";
import { core, browser, NOW, TODAY, createTask, createProject, q, row, openMain, card, openEditor, choose, workspaceOf, useEditorPages } from "./editorPages";

useEditorPages();

describe("the task editor against the real core", () => {
  it("edits the title, notes, next step and planned minutes, and keeps an edited checklist in order", async () => {
    const task = await createTask({ title: "Write report", scheduled_date: TODAY });
    await core.invoke("task_checklist_save", {
      taskId: task.id,
      items: [
        { text: "Outline", done: false },
        { text: "Draft", done: false },
        { text: "Proofread", done: false },
      ],
    });
    const page = await openMain();
    const editor = await openEditor("Write report");
    expect(await editor.getByLabel("Title").evaluate((el) => el === document.activeElement)).toBe(true);

    await editor.getByLabel("Title").fill("Write the quarterly report");
    await editor.getByLabel("Notes").fill("  Numbers from finance  ");
    await editor.getByLabel("Where to pick up").fill("Open the spreadsheet");
    await editor.getByLabel("Planned minutes").fill("0");
    await editor.getByText("Enter a whole number of minutes, 1 or more.").waitFor();
    expect(await editor.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await editor.getByLabel("Planned minutes").fill("45");

    // Tick the first, take out the middle one, add one at the end; Enter adds, never saves.
    const checklist = editor.getByRole("region", { name: "Checklist" });
    await checklist.getByLabel("Done: Outline").check();
    await checklist.getByRole("button", { name: "Remove checklist item 2" }).click();
    await checklist.getByLabel("Add checklist item").fill("Send to Dana");
    await checklist.getByLabel("Add checklist item").press("Enter");
    await checklist.getByRole("textbox", { name: "Checklist item 3", exact: true }).waitFor();
    expect(await checklist.getByRole("textbox", { name: "Checklist item 3", exact: true }).inputValue()).toBe("Send to Dana");
    await checklist.getByRole("textbox", { name: "Checklist item 2", exact: true }).fill("Proofread twice");
    await checklist.getByRole("textbox", { name: "Checklist item 2", exact: true }).press("Enter");
    expect(await editor.isVisible()).toBe(true);
    // A blank item cannot be saved.
    await checklist.getByRole("textbox", { name: "Checklist item 1", exact: true }).fill("  ");
    expect(await editor.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await checklist.getByRole("textbox", { name: "Checklist item 1", exact: true }).fill("Outline");
    await browser.screenshot("task-editor-light");

    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    expect(await row(`SELECT title, notes, next_step, planned_minutes FROM task WHERE id = ${q(task.id)}`)).toEqual([
      "Write the quarterly report",
      "Numbers from finance",
      "Open the spreadsheet",
      45,
    ]);
    const items = await core.query(`SELECT text, done, sort_order FROM checklist_item WHERE task_id = ${q(task.id)} ORDER BY sort_order`);
    expect(items).toEqual([
      ["Outline", 1, 1],
      ["Proofread twice", 0, 2],
      ["Send to Dana", 0, 3],
    ]);
    await eventually("the card shows the new title", async () => (await card("Write the quarterly report").count()) === 1);
    expect(await card("Write the quarterly report").textContent()).toContain("45 min");
    expect(await card("Write the quarterly report").getByRole("button", { name: /Checklist for .*: 1\/3 done/ }).count()).toBe(1);
    void page;
  });

  it("asks before discarding changes, and Escape closes only the question", async () => {
    await createTask({ title: "Plan trip", scheduled_date: TODAY });
    const page = await openMain();
    const editor = await openEditor("Plan trip");
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });

    await openEditor("Plan trip");
    await editor.getByLabel("Notes").fill("Book the train");
    await page.keyboard.press("Escape");
    const question = editor.getByRole("alertdialog", { name: "Discard changes?" });
    await question.waitFor();
    expect(await question.getByRole("button", { name: "Keep editing" }).evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.press("Escape");
    await question.waitFor({ state: "hidden" });
    expect(await editor.getByLabel("Notes").inputValue()).toBe("Book the train");
    await editor.getByRole("button", { name: "Cancel" }).click();
    await question.getByRole("button", { name: "Discard" }).click();
    await editor.waitFor({ state: "hidden" });
    expect(await row(`SELECT notes FROM task WHERE title = 'Plan trip'`)).toEqual([null]);
  });

  it("sets a weekly repeat rule and shows its occurrences on the board, then stops repeating", async () => {
    const task = await createTask({ title: "Water the plants", scheduled_date: TODAY });
    const page = await openMain();
    const editor = await openEditor("Water the plants");
    await choose(editor.getByRole("combobox", { name: "Frequency" }), "Weekly on…");
    const days = editor.getByRole("group", { name: "Days of the week" });
    // Wednesday, the task's own day, is already on.
    expect(await days.getByLabel("Wed").isChecked()).toBe(true);
    await days.getByText("Mon", { exact: true }).click();
    await days.getByText("Fri", { exact: true }).click();
    await choose(editor.getByRole("combobox", { name: "Ends" }), "On a date");
    await editor.getByLabel("End date").fill("2025-03-31");
    await editor.getByLabel("Repeat interval").fill("0");
    await editor.getByText("Choose a valid repeat interval (1–99), days and end date.").waitFor();
    expect(await editor.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await editor.getByLabel("Repeat interval").fill("1");
    await browser.screenshot("task-editor-repeat-light");
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });

    expect(await core.invoke("recurrence_get", { taskId: task.id })).toEqual({
      freq: "weekly",
      interval: 1,
      weekdays: 1 | 4 | 16,
      month_day: null,
      start_date: TODAY,
      end_date: "2025-03-31",
    });
    const friday = page.locator(`.board-day[data-date="2025-03-14"] .task-card`);
    await eventually("Friday holds an occurrence", async () => (await friday.filter({ hasText: "Water the plants" }).count()) === 1);
    expect(await friday.locator(".recurrence-icon").getAttribute("title")).toBe("Every week on Mon, Wed, Fri until 2025-03-31 (inclusive)");
    await page.getByRole("button", { name: "Next week" }).click();
    await eventually("next week holds Monday, Wednesday and Friday", async () => {
      const dates = await page.locator(".board-day").filter({ hasText: "Water the plants" }).evaluateAll((els) => els.map((e) => e.getAttribute("data-date")));
      return dates.join() === "2025-03-17,2025-03-19,2025-03-21";
    });

    // Stop repeating from the occurrence: the future copies go.
    await page.getByRole("button", { name: "This week" }).click();
    const again = await openEditor("Water the plants");
    await again.getByRole("button", { name: "Delete" }).click();
    const question = again.getByRole("alertdialog", { name: "Delete this occurrence or stop repeating?" });
    await question.getByRole("button", { name: "Stop repeating" }).click();
    await again.waitFor({ state: "hidden" });
    expect(await core.invoke("recurrence_get", { taskId: task.id })).toBeNull();
    await eventually("the future copies are gone", async () => (await friday.filter({ hasText: "Water the plants" }).count()) === 0);
  });

  it("puts a repeating task on today when Daily is chosen without a day, and needs a day to save", async () => {
    await createTask({ title: "Stretch" });
    const page = await openMain();
    await page.getByRole("tab", { name: /Tasks/ }).click();
    await page.getByRole("tabpanel").getByText("Stretch").waitFor();
    const editor = await openEditor("Stretch");
    await choose(editor.getByRole("combobox", { name: "Frequency" }), "Daily");
    expect(await editor.getByLabel("Day").inputValue()).toBe(TODAY);
    await editor.getByRole("button", { name: "Clear day" }).click();
    await editor.getByText("A repeating task needs a Day.").waitFor();
    expect(await editor.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
  });

  it("applies edits to the future repeats with the template alone, and opens a mask of weekdays as Weekdays", async () => {
    const task = await createTask({ title: "Stand-up", scheduled_date: TODAY });
    await core.invoke("recurrence_set", {
      taskId: task.id,
      rule: { freq: "weekly", interval: 1, weekdays: 31, month_day: null, start_date: TODAY, end_date: null },
    });
    const page = await openMain();
    const editor = await openEditor("Stand-up");
    expect(await editor.getByRole("combobox", { name: "Frequency" }).textContent()).toContain("Weekdays");
    await editor.getByLabel("Notes").fill("Camera on");
    await editor.getByLabel("Apply changes to future repeats").check();
    const before = browser.commands.length;
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    const sent = browser.commands.slice(before);
    expect(sent).toContain("task_update");
    expect(sent).toContain("recurrence_update_template");
    expect(sent).not.toContain("recurrence_set");
    const occurrence = page.locator(`.board-day[data-date="2025-03-13"] .task-card`).filter({ hasText: "Stand-up" });
    await occurrence.waitFor();
    const thursdayId = await occurrence.getAttribute("data-task-id");
    expect(await row(`SELECT notes FROM task WHERE id = ${q(thursdayId!)}`)).toEqual(["Camera on"]);
  });
});

describe("the task editor with a project and a history", () => {
  it("shows the project's items, the task's sessions, and goes to the project after asking", async () => {
    const work = await createProject("Work");
    await core.invoke("project_workspace_save", {
      projectId: work.id,
      entries: [{ item_id: null, kind: "open", app_path: null, target_kind: "url", target: "https://intranet.example.com", label: "Intranet", enabled: true }],
    });
    const task = await createTask({ title: "Prepare demo", scheduled_date: TODAY, project_id: work.id, planned_minutes: 50 });
    await core.invoke("workspace_save", {
      taskId: task.id,
      entries: [{ item_id: null, kind: "open", app_path: null, target_kind: "folder", target: "/home/dana/demo", label: null, enabled: true }],
    });
    await core.invoke("session_start", { taskId: task.id, mode: "pomodoro", targetMinutes: 25 });
    await core.setClock(NOW + 20 * 60_000);
    await core.invoke("session_stop", { outcome: "paused", handoffNote: "Record the intro" });
    await core.setClock(NOW);
    await core.invoke("project_create", { name: "Errands" });
    const page = await openMain();
    const editor = await openEditor("Prepare demo");
    expect(await editor.getByLabel("Where to pick up").inputValue()).toBe("Record the intro");
    const workspace = workspaceOf(editor);
    await workspace.locator(".ws-group").getByText("From Work").waitFor();
    expect(await workspace.getByRole("heading", { name: "This task" }).count()).toBe(1);
    const history = editor.getByRole("region", { name: "History" });
    await history.getByRole("button", { name: /Pomodoro \(25m\) · Not done yet · 20m/ }).waitFor();
    await browser.screenshot("task-editor-project-light");
    await editor.locator(".task-editor").evaluate((el) => (el.scrollTop = el.scrollHeight));
    await browser.screenshot("task-editor-project-bottom-light");
    await browser.followTheme("dark");
    await browser.screenshot("task-editor-project-bottom-dark");
    await editor.locator(".task-editor").evaluate((el) => (el.scrollTop = 0));
    await browser.screenshot("task-editor-project-dark");
    await browser.followTheme("light");

    // Another project drafted: its items show, and the workspace cannot open until saved.
    await choose(editor.getByRole("combobox", { name: "Project" }), "Errands");
    await eventually("the project's items went", async () => (await workspace.locator(".ws-group").count()) === 0);
    expect(await workspace.getByRole("button", { name: "Open workspace" }).isDisabled()).toBe(true);
    await choose(editor.getByRole("combobox", { name: "Project" }), "Work");
    await workspace.locator(".ws-group").waitFor();

    // A session opens its detail in place of the editor, which keeps its drafts.
    await editor.getByLabel("Notes").fill("Use the staging data");
    await history.getByRole("button", { name: /Pomodoro/ }).click();
    const detail = page.getByRole("dialog", { name: "Session detail" });
    await detail.getByText("Prepare demo", { exact: true }).waitFor();
    await detail.getByText("Pomodoro (25m) · Not done yet").waitFor();
    await detail.getByRole("region", { name: "Where to pick up" }).getByText("Record the intro").waitFor();
    expect(await editor.count()).toBe(0);
    await browser.screenshot("task-editor-session-detail-light");
    await detail.getByRole("button", { name: "Close" }).click();
    await editor.waitFor();
    expect(await editor.getByLabel("Notes").inputValue()).toBe("Use the staging data");

    // Edit in project asks first, then goes to the project's page.
    await workspace.getByRole("button", { name: "Edit in project" }).click();
    const question = editor.getByRole("alertdialog", { name: "Discard changes?" });
    await question.getByRole("button", { name: "Discard" }).click();
    await editor.waitFor({ state: "hidden" });
    await page.getByRole("region", { name: "Work" }).getByLabel("Project name").waitFor();
    expect(await row(`SELECT notes FROM task WHERE id = ${q(task.id)}`)).toEqual([null]);
  });
});

describe("the custom select against the real core", () => {
  it("is worked by keyboard: arrows, Home and End, first letters, Enter, and Escape that leaves the dialog open", async () => {
    for (const name of ["Chores", "Code review", "Admin"]) await createProject(name);
    await createTask({ title: "Pick a project", scheduled_date: TODAY });
    const page = await openMain();
    const editor = await openEditor("Pick a project");
    const select = editor.getByRole("combobox", { name: "Project" });
    await select.focus();
    const list = page.getByRole("listbox", { name: "Project" });
    const active = async () => {
      const id = await select.getAttribute("aria-activedescendant");
      return id ? page.locator(`[id="${id}"]`).innerText() : null;
    };

    // Closed, a letter chooses at once, then the next one with that letter.
    await page.keyboard.press("c");
    await expect.poll(() => select.textContent()).toContain("Chores");
    await page.keyboard.press("c");
    await expect.poll(() => select.textContent()).toContain("Code review");
    expect(await list.count()).toBe(0);

    // Open at the chosen one; move, wrap nowhere past the ends.
    await page.keyboard.press("ArrowDown");
    await list.waitFor();
    await expect.poll(active).toBe("Code review");
    await page.keyboard.press("Home");
    await expect.poll(active).toBe("No project");
    await page.keyboard.press("ArrowUp");
    await expect.poll(active).toBe("No project");
    await page.keyboard.press("End");
    await expect.poll(active).toBe("Admin");
    await page.keyboard.press("ArrowDown");
    await expect.poll(active).toBe("Admin");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await expect.poll(active).toBe("Chores");
    // A letter moves forward from the active one, wrapping.
    await page.keyboard.press("a");
    await expect.poll(active).toBe("Admin");
    await browser.screenshot("select-open-light");
    await page.keyboard.press("Enter");
    await list.waitFor({ state: "hidden" });
    expect(await select.textContent()).toContain("Admin");
    expect(await select.evaluate((el) => el === document.activeElement)).toBe(true);

    // Escape closes the list alone.
    await page.keyboard.press("Space");
    await list.waitFor();
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "hidden" });
    expect(await editor.isVisible()).toBe(true);
    expect(await editor.getByRole("alertdialog").count()).toBe(0);

    // A scroll just before the press (the engine reports it a frame later) leaves the list
    // open; a scroll of the form while it is open closes it.
    await select.evaluate((el) => {
      el.closest("form")!.scrollTop += 5;
      (el as HTMLElement).click();
    });
    await list.waitFor();
    await settled(page);
    await settled(page);
    expect(await select.evaluate((el) => el.closest("form")!.scrollTop)).toBe(5);
    expect(await list.count()).toBe(1);
    await select.evaluate((el) => (el.closest("form")!.scrollTop -= 5));
    await list.waitFor({ state: "hidden" });

    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    const admin = (await core.query("SELECT id FROM project WHERE name = 'Admin'"))[0][0];
    expect(await row(`SELECT project_id FROM task WHERE title = 'Pick a project'`)).toEqual([admin]);
  });
});
