import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Browser, Core, endTest, eventually, letGo, moveOver, pickUp, settled } from "./harness";

let core: Core;
let browser: Browser;

// Wednesday 12 March 2025, 10:00 UTC, in the core and in the page.
const NOW = Date.UTC(2025, 2, 12, 10, 0, 0);
const TODAY = "2025-03-12";

beforeEach(async () => {
  core = await Core.start();
  await core.setClock(NOW);
  browser = await Browser.start({ width: 1440, height: 900 });
  await browser.page.clock.setFixedTime(new Date(NOW));
});

// Installed applications must start existing programs: small scripts stand in for them.
let appsDir: string | null = null;
async function scriptApps(names: Record<string, string>, icons: Record<string, number[]> = {}): Promise<Record<string, string>> {
  appsDir = mkdtempSync(join(tmpdir(), "velkin-apps-"));
  const paths: Record<string, string> = {};
  for (const [file, name] of Object.entries(names)) {
    const path = join(appsDir, file);
    writeFileSync(path, "#!/bin/sh\n");
    chmodSync(path, 0o755);
    paths[file] = path;
    void name;
  }
  await core.scriptApps(
    Object.entries(names).map(([file, name]) => ({ name, path: paths[file] })),
    Object.entries(icons).map(([file, rgba]) => ({ path: paths[file], rgba })),
  );
  return paths;
}

afterEach(async (ctx) => {
  await endTest(ctx, browser, core);
  if (appsDir) rmSync(appsDir, { recursive: true, force: true });
  appsDir = null;
  expect(browser.errors).toEqual([]);
});

interface Task {
  id: string;
  title: string;
}

async function createTask(input: Record<string, unknown>): Promise<Task> {
  return (await core.invoke("task_create", { input })) as Task;
}

async function createProject(name: string): Promise<{ id: string; name: string; color: string }> {
  return (await core.invoke("project_create", { name })) as { id: string; name: string; color: string };
}

function q(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

async function row(sql: string): Promise<unknown[]> {
  const rows = await core.query(sql);
  return rows[0] ?? [];
}

async function openMain(): Promise<Page> {
  const { page } = browser;
  await core.reviewShownOn(TODAY);
  await page.goto(core.url + "/");
  await page.getByRole("region", { name: "Week board" }).waitFor();
  return page;
}

function card(title: string): Locator {
  return browser.page.locator(".task-card").filter({ has: browser.page.getByText(title, { exact: true }) });
}

// Opens a task's editor from its card, as a person clicks it.
async function openEditor(title: string): Promise<Locator> {
  await card(title).first().locator(".task-title").click();
  const editor = browser.page.getByRole("dialog", { name: "Edit task" });
  await editor.waitFor();
  await editor.getByRole("button", { name: "Save" }).and(editor.locator(":enabled")).waitFor();
  // Everything the editor and the page asked for has come back: nothing re-renders under the test.
  await browser.quiet();
  return editor;
}

// Chooses an option of a custom select by pointer.
async function choose(select: Locator, option: string) {
  await select.click();
  await browser.page.getByRole("listbox").getByRole("option", { name: option, exact: true }).click();
}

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

interface Item {
  read_only: boolean;
  kind: string;
  app_path: string | null;
  target_kind: string | null;
  target: string | null;
  enabled: boolean;
  name: string;
}

const CODE_WINDOW = {
  app_id: "code",
  app_path: "/usr/share/code/code",
  app_name: "Visual Studio Code",
  title: "report.md — quarterly — Visual Studio Code",
  detected: { kind: "folder" as const, value: "/home/dana/quarterly", confidence: "guess" as const, alternatives: ["/home/dana/quarterly-2024"] },
};
const FIREFOX_WINDOW = {
  app_id: "firefox",
  app_path: "/usr/lib/firefox/firefox",
  app_name: "Firefox",
  title: "Budget — Mozilla Firefox",
  detected: { kind: "url" as const, value: "https://www.docs.example.com/budget/", confidence: "exact" as const },
};

function workspaceOf(editor: Locator): Locator {
  return editor.getByRole("region", { name: "Workspace" });
}

async function openAdd(workspace: Locator): Promise<Locator> {
  await workspace.getByRole("button", { name: "Add", exact: true }).click();
  const dialog = browser.page.getByRole("dialog", { name: "Add to workspace" });
  await dialog.waitFor();
  return dialog;
}

describe("the workspace editor against the real core", () => {
  it("builds a workspace from an open window, a pasted path, a pasted address and an installed app", async () => {
    const task = await createTask({ title: "Quarterly numbers", scheduled_date: TODAY });
    await core.scriptWindows([
      CODE_WINDOW,
      FIREFOX_WINDOW,
      { ...FIREFOX_WINDOW, title: "Budget (copy) — Mozilla Firefox" },
      { app_id: "gimp", app_path: "/usr/bin/gimp", app_name: "GIMP", title: "Untitled — GIMP", detected: null },
    ]);
    const apps = await scriptApps({ gimp: "GNU Image Manipulation Program", code: "Visual Studio Code" }, { gimp: [120, 80, 200, 255] });
    const page = await openMain();
    const editor = await openEditor("Quarterly numbers");
    const workspace = workspaceOf(editor);
    await workspace.getByText("Nothing here yet.").waitFor();

    // On your PC: the same address twice is listed once; a window without a detection only starts its app.
    let add = await openAdd(workspace);
    expect(await add.getByRole("tab", { name: "On your PC" }).getAttribute("aria-selected")).toBe("true");
    const rows = add.locator(".window-row");
    await eventually("the windows are listed", async () => (await rows.count()) === 3);
    // In the listing's order, grouped by program.
    expect(await add.locator(".window-group").evaluateAll((els) => els.map((e) => e.getAttribute("aria-label")))).toEqual([
      "Firefox",
      "GIMP",
      "Visual Studio Code",
    ]);
    const code = rows.filter({ hasText: "Reopen folder quarterly" });
    expect(await code.textContent()).toContain("Best guess");
    expect(await rows.filter({ hasText: "Start GIMP" }).textContent()).toContain(
      "Can’t tell what’s open in this window, so this only starts the app.",
    );
    await choose(add.getByRole("combobox", { name: `Which one for ${CODE_WINDOW.title}` }), "/home/dana/quarterly-2024");
    await add.getByLabel("Reopen folder quarterly-2024").check();
    await add.getByLabel("Open docs.example.com/budget in Firefox").check();
    await browser.screenshot("workspace-add-windows-light");
    await browser.followTheme("dark");
    await browser.screenshot("workspace-add-windows-dark");
    await browser.followTheme("light");
    await add.getByPlaceholder("Search open windows").fill("gimp");
    expect(await rows.count()).toBe(1);
    await add.getByRole("button", { name: "Add 2 items" }).click();
    await add.waitFor({ state: "hidden" });

    // Already in the workspace: shown as added and not offered again.
    add = await openAdd(workspace);
    await eventually("the windows are listed", async () => (await rows.count()) === 3);
    expect(await add.getByLabel("Open docs.example.com/budget in Firefox").isChecked()).toBe(true);
    expect(await add.getByLabel("Open docs.example.com/budget in Firefox").isDisabled()).toBe(true);
    expect(await rows.filter({ hasText: "Open docs.example.com/budget in Firefox" }).textContent()).toContain("Added");

    // Paste or browse: a POSIX path and a bare web address.
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    // No one file manager is named on Linux.
    await add.getByText("You can also drag files and folders from your file manager onto this window.").waitFor();
    expect(await add.locator(".more-options .link-button").first().getAttribute("title")).toBe(
      "For example, open a folder in VS Code instead of your file manager",
    );
    const field = add.getByLabel("Link or path");
    await field.fill("nonsense");
    await add.getByText("That doesn’t look like a link or a path.", { exact: false }).waitFor();
    expect(await add.getByRole("button", { name: "Add", exact: true }).isDisabled()).toBe(true);
    await field.fill('"/home/dana/reports/q1 figures.ods"');
    await add.locator(".paste-preview").getByText("File · /home/dana/reports/q1 figures.ods").waitFor();
    await field.press("Enter");
    await add.waitFor({ state: "hidden" });
    add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByLabel("Link or path").fill("wikipedia.org/wiki/Budget?lang=en");
    await add.locator(".paste-preview").waitFor();
    await browser.screenshot("workspace-add-paste-light");
    await add.getByRole("button", { name: "Add", exact: true }).click();
    await add.waitFor({ state: "hidden" });

    // An installed app from the picker.
    add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByRole("button", { name: "Choose an app…" }).click();
    const picker = page.getByRole("dialog", { name: "Choose an app" });
    await picker.getByRole("button", { name: "GNU Image Manipulation Program" }).waitFor();
    await browser.screenshot("app-picker-light");
    await picker.getByLabel("Search apps").fill("image");
    expect(await picker.locator(".pick-row").count()).toBe(1);
    await picker.getByRole("button", { name: "GNU Image Manipulation Program" }).click();
    await picker.waitFor({ state: "hidden" });
    await add.waitFor({ state: "hidden" });

    expect(await workspace.locator(".ws-row .ws-name").allTextContents()).toEqual([
      "firefox: https://www.docs.example.com/budget/",
      "code: /home/dana/quarterly-2024",
      "/home/dana/reports/q1 figures.ods",
      "wikipedia.org/wiki/Budget?lang=en",
      "gimp",
    ]);
    const open = workspace.getByRole("button", { name: "Open workspace" });
    expect(await open.isDisabled()).toBe(true);
    expect(await open.getAttribute("title")).toBe("Save your changes first");
    await workspace.getByText("Unsaved changes. Save to open the workspace.").waitFor();
    await workspace.scrollIntoViewIfNeeded();
    await browser.screenshot("workspace-editor-light");
    await browser.followTheme("dark");
    await browser.screenshot("workspace-editor-dark");
    await browser.followTheme("light");

    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    const saved = (await core.invoke("workspace_get", { taskId: task.id })) as Item[];
    expect(saved.map((i) => [i.kind, i.app_path, i.target_kind, i.target, i.enabled])).toEqual([
      ["open", "/usr/lib/firefox/firefox", "url", "https://www.docs.example.com/budget/", true],
      ["open", "/usr/share/code/code", "folder", "/home/dana/quarterly-2024", true],
      ["open", null, "file", "/home/dana/reports/q1 figures.ods", true],
      ["open", null, "url", expect.stringContaining("wikipedia.org/wiki/Budget?lang=en"), true],
      ["open", apps.gimp, null, null, true],
    ]);
    await eventually("the card offers its workspace", async () => (await card("Quarterly numbers").getByRole("button", { name: "Open workspace for Quarterly numbers" }).count()) === 1);
  });

  it("takes dropped files, reuses and deletes library items, edits and switches off entries, and opens the workspace", async () => {
    const other = await createTask({ title: "Old task" });
    await core.invoke("workspace_save", {
      taskId: other.id,
      entries: [
        { item_id: null, kind: "open", app_path: null, target_kind: "folder", target: "/srv/shared", label: null, enabled: true },
        { item_id: null, kind: "command", app_path: null, target_kind: null, target: "make watch", label: "Watcher", enabled: true },
      ],
    });
    // The command stays in the library, used nowhere.
    const kept = (await core.invoke("workspace_get", { taskId: other.id })) as (Item & { id: string })[];
    await core.invoke("workspace_save", { taskId: other.id, entries: [{ ...entryOf(kept[0]), item_id: kept[0].id }] });
    const task = await createTask({ title: "New task", scheduled_date: TODAY });
    const apps = await scriptApps({ firefox: "Firefox Web Browser", code: "Visual Studio Code" });
    const page = await openMain();
    const editor = await openEditor("New task");
    const workspace = workspaceOf(editor);

    // Dropped on the section: the folder is taken, the unreadable path skipped.
    const box = (await workspace.boundingBox())!;
    const inside = { x: box.x + box.width / 2, y: box.y + 20 };
    await core.fileDrop("enter", ["/home/dana/notes"], inside);
    await page.locator(".workspace.drop-target").waitFor();
    await core.fileDrop("drop", ["/home/dana/notes", "relative/path"], inside);
    await workspace.locator(".ws-row").first().waitFor();
    await eventually("the mark goes", async () => (await page.locator(".workspace.drop-target").count()) === 0);
    expect(await workspace.locator(".ws-name").allTextContents()).toEqual(["/home/dana/notes"]);
    // Outside the section nothing happens. The events come in order, so once a later one
    // shows, the outside drop was handled.
    await core.fileDrop("drop", ["/home/dana/elsewhere"], { x: 5, y: 5 });
    await core.fileDrop("enter", ["/home/dana/notes"], inside);
    await page.locator(".workspace.drop-target").waitFor();
    await core.fileDrop("leave", []);
    await eventually("the mark goes", async () => (await page.locator(".workspace.drop-target").count()) === 0);
    expect(await workspace.locator(".ws-row").count()).toBe(1);

    // Used before: the shared folder is offered; the unused command can be deleted.
    const add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Used before" }).click();
    const library = add.locator(".library-row");
    await eventually("the library is listed", async () => (await library.count()) === 2);
    expect(await library.nth(0).textContent()).toContain("Used in 1");
    expect(await library.nth(1).textContent()).toContain("Not used");
    await browser.screenshot("workspace-add-library-light");
    await add.getByRole("button", { name: "Delete Watcher" }).click();
    await eventually("the command is gone", async () => (await library.count()) === 1);
    expect(((await core.invoke("item_library")) as Item[]).map((i) => i.target)).toEqual(["/srv/shared"]);
    await library.getByRole("checkbox").check();
    await add.getByRole("button", { name: "Add item" }).click();
    await add.waitFor({ state: "hidden" });
    await workspace.getByText("Shared", { exact: true }).waitFor();

    // Edit the dropped folder to open in an app; switch the shared one off.
    await workspace.getByRole("button", { name: "Edit /home/dana/notes" }).click();
    const item = page.getByRole("dialog", { name: "Edit item" });
    await item.getByRole("button", { name: "Open in: default app" }).click();
    const picker = page.getByRole("dialog", { name: "Choose an app" });
    // Suggested for a folder: the editor, not the browser.
    await picker.getByRole("heading", { name: "Suggested" }).waitFor();
    expect(await picker.locator(".pick-list").first().locator(".pick-row").allTextContents()).toEqual(["Visual Studio Code"]);
    await picker.getByRole("button", { name: "Visual Studio Code" }).first().click();
    await item.getByRole("button", { name: "Use default" }).waitFor();
    // Shown by the name the system lists it under.
    await item.getByRole("button", { name: "Open in: Visual Studio Code" }).waitFor();
    await item.getByRole("button", { name: "Done" }).click();
    await item.waitFor({ state: "hidden" });
    // The reused item keeps the name the back end gave it.
    await workspace.getByRole("switch", { name: /^Include .*shared$/ }).uncheck();
    await workspace.getByText("1 of 2 will open").waitFor();
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    const saved = (await core.invoke("workspace_get", { taskId: task.id })) as Item[];
    expect(saved.map((i) => [i.app_path, i.target, i.enabled])).toEqual([
      [apps.code, "/home/dana/notes", true],
      [null, "/srv/shared", false],
    ]);

    // Opened from the editor: the launch results show there.
    const again = await openEditor("New task");
    await workspaceOf(again).getByRole("button", { name: "Open workspace" }).click();
    await workspaceOf(again).getByRole("status").filter({ hasText: "1 opened" }).waitFor();
  });
});

async function projectTitles(): Promise<string[]> {
  return browser.page.getByRole("region", { name: "Project tasks" }).locator(".task-card .task-title").allTextContents();
}

// Whether an element shows: inside the window and every scrolling box around it.
async function inSight(l: Locator): Promise<boolean> {
  return l.evaluate((el) => {
    const r = el.getBoundingClientRect();
    if (r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth) return false;
    for (let p = el.parentElement; p; p = p.parentElement) {
      if (!/(auto|scroll)/.test(getComputedStyle(p).overflowY)) continue;
      const c = p.getBoundingClientRect();
      if (r.top < c.top || r.bottom > c.bottom) return false;
    }
    // Nothing (a sticky row of buttons) lies over it.
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return top !== null && el.contains(top);
  });
}

// Adds a typed web address or path to a workspace.
async function paste(workspace: Locator, text: string) {
  const add = await openAdd(workspace);
  await add.getByRole("tab", { name: "Paste or browse" }).click();
  await add.getByLabel("Link or path").fill(text);
  await add.locator(".paste-preview").waitFor();
  await add.getByLabel("Link or path").press("Enter");
  await add.waitFor({ state: "hidden" });
}

describe("refused workspace saves", () => {
  it("shows the task editor's refusal in sight and marks the repeated address", async () => {
    await browser.page.setViewportSize({ width: 800, height: 600 });
    const task = await createTask({ title: "Plan the launch", scheduled_date: TODAY, notes: "Long notes\n".repeat(8) });
    await core.invoke("task_checklist_save", {
      taskId: task.id,
      items: Array.from({ length: 8 }, (_, i) => ({ text: `Step ${i + 1}`, done: false })),
    });
    const page = await openMain();
    const editor = await openEditor("Plan the launch");
    const workspace = workspaceOf(editor);
    await paste(workspace, "example.org");
    await paste(workspace, "https://example.org/");
    await editor.getByRole("button", { name: "Save" }).click();
    const refusal = editor.getByRole("alert").filter({ hasText: "the same item is in the workspace twice" });
    await refusal.waitFor();
    await expect.poll(() => inSight(refusal)).toBe(true);
    const rows = workspace.locator(".ws-row");
    expect(await rows.evaluateAll((els) => els.map((e) => e.classList.contains("refused")))).toEqual([false, true]);
    await browser.screenshot("editor-workspace-refused");
    expect(await core.invoke("workspace_get", { taskId: task.id })).toEqual([]);
    await page.setViewportSize({ width: 1440, height: 900 });
  });

  it("shows the project page's refusal by its Save workspace button and marks the repeated address", async () => {
    await browser.page.setViewportSize({ width: 800, height: 600 });
    const garden = await createProject("Garden");
    for (const title of ["Dig beds", "Order seeds", "Build fence", "Plant tomatoes"]) await createTask({ title, project_id: garden.id });
    const page = await openMain();
    await page.getByRole("button", { name: "Garden (4 open)" }).click();
    const view = page.getByRole("region", { name: "Garden" });
    const workspace = view.getByRole("region", { name: "Workspace", exact: true });
    await workspace.waitFor();
    await paste(workspace, "example.org");
    await paste(workspace, "https://example.org/");
    await view.getByRole("button", { name: "Save workspace" }).click();
    const refusal = view.locator(".ws-save").getByRole("alert").filter({ hasText: "the same item is in the workspace twice" });
    await refusal.waitFor();
    await expect.poll(() => inSight(refusal)).toBe(true);
    expect(await workspace.locator(".ws-row").evaluateAll((els) => els.map((e) => e.classList.contains("refused")))).toEqual([false, true]);
    await browser.screenshot("project-workspace-refused");
  });
});

describe("the shell's picker in the workspace editor", () => {
  it("adds chosen folders and a chosen program, adds a command by hand, and does nothing for a cancelled picker", async () => {
    const task = await createTask({ title: "Set up laptop", scheduled_date: TODAY });
    const page = await openMain();
    const editor = await openEditor("Set up laptop");
    const workspace = workspaceOf(editor);

    let add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await core.queuePicker(["/home/dana/dotfiles", "/home/dana/bin"]);
    await add.getByRole("button", { name: "Choose folders…" }).click();
    await add.waitFor({ state: "hidden" });
    expect(await workspace.locator(".ws-name").allTextContents()).toEqual(["/home/dana/dotfiles", "/home/dana/bin"]);

    // Cancelled: the dialog stays and nothing is added.
    add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByRole("button", { name: "Choose files…" }).click();
    await browser.quiet();
    expect(await add.isVisible()).toBe(true);

    // A program file from the app picker's Browse.
    await add.getByRole("button", { name: "Choose an app…" }).click();
    const picker = page.getByRole("dialog", { name: "Choose an app" });
    await picker.getByText("No apps found.").waitFor();
    await core.queuePicker(["/opt/tools/sync-tool"]);
    await picker.getByRole("button", { name: "Browse for a program…" }).click();
    await picker.waitFor({ state: "hidden" });
    await add.waitFor({ state: "hidden" });

    // A command, made in the item editor.
    add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByText("More options").click();
    await add.getByRole("button", { name: "Run a command…" }).click();
    const item = page.getByRole("dialog", { name: "Add item" });
    expect(await item.getByRole("combobox", { name: "What to open" }).textContent()).toContain("Command");
    expect(await item.getByRole("button", { name: "Add" }).isDisabled()).toBe(true);
    await item.getByLabel("Command").fill("npm run dev");
    await browser.screenshot("item-editor-light");
    await item.getByRole("button", { name: "Add" }).click();
    await item.waitFor({ state: "hidden" });
    expect(await workspace.locator(".ws-text").last().textContent()).toContain("Command · runs in its own window");

    expect(await core.pickerRequests()).toEqual([
      { directory: true, multiple: true, filters: [] },
      { directory: false, multiple: true, filters: [] },
      // Programs carry no ending here, so the program picker is not filtered; it is
      // titled as the dialog it stands in for.
      { directory: false, multiple: false, filters: [], title: "Choose an app" },
    ]);
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    const saved = (await core.invoke("workspace_get", { taskId: task.id })) as Item[];
    expect(saved.map((i) => [i.kind, i.app_path, i.target_kind, i.target])).toEqual([
      ["open", null, "folder", "/home/dana/dotfiles"],
      ["open", null, "folder", "/home/dana/bin"],
      ["open", "/opt/tools/sync-tool", null, null],
      ["command", null, null, "npm run dev"],
    ]);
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

describe("the project views against the real core", () => {
  it("shows a project's tasks, renames, recolours and archives it, and saves and opens its workspace", async () => {
    const garden = await createProject("Garden");
    for (const title of ["Dig beds", "Order seeds", "Build fence"]) await createTask({ title, project_id: garden.id });
    await createTask({ title: "Elsewhere" });
    const page = await openMain();
    await page.getByRole("button", { name: "Garden (3 open)" }).click();
    const view = page.getByRole("region", { name: "Garden" });
    await view.waitFor();
    await eventually("the tasks are listed", async () => (await projectTitles()).length === 3);
    expect(await projectTitles()).toEqual(["Dig beds", "Order seeds", "Build fence"]);
    expect(await view.getByRole("heading", { name: "Tasks 3" }).count()).toBe(1);

    // Quick-add puts the task in this project; a keyboard drag reorders within it.
    await view.getByLabel("Add a task").fill("Plant tomatoes");
    await view.getByLabel("Add a task").press("Enter");
    await eventually("the new task is listed", async () => (await projectTitles()).includes("Plant tomatoes"));
    expect(await row(`SELECT project_id, scheduled_date FROM task WHERE title = 'Plant tomatoes'`)).toEqual([garden.id, null]);
    await card("Build fence").focus();
    await pickUp(page);
    await moveOver(page, "ArrowUp", `project:${garden.id}:${(await row(`SELECT id FROM task WHERE title = 'Order seeds'`))[0]}`);
    await letGo(page);
    await eventually("Build fence moved up", async () => (await projectTitles()).join() === "Dig beds,Build fence,Order seeds,Plant tomatoes");
    const stored = await core.query(`SELECT title FROM task WHERE project_id = ${q(garden.id)} ORDER BY sort_order, id`);
    expect(stored.map((r) => r[0])).toEqual(["Dig beds", "Build fence", "Order seeds", "Plant tomatoes"]);
    expect(browser.commands).toContain("task_reorder");

    // An empty name is put back and nothing is sent; a new name and notes go together.
    const name = view.getByLabel("Project name");
    const sentBefore = browser.commands.length;
    await name.fill("   ");
    await name.press("Enter");
    expect(await name.inputValue()).toBe("Garden");
    expect(browser.commands.slice(sentBefore)).not.toContain("project_update");
    await view.getByLabel("Project notes").fill("Spring plans");
    await name.fill("Garden 2025");
    await name.press("Enter");
    await eventually("the project is renamed", async () => (await row(`SELECT name, notes FROM project WHERE id = ${q(garden.id)}`)).join() === "Garden 2025,Spring plans");
    await page.getByRole("button", { name: "Garden 2025 (4 open)" }).waitFor();

    // The colour menu sends the chosen swatch, even the current one.
    await view.getByRole("button", { name: "Project colour" }).click();
    expect(await view.getByRole("button", { name: garden.color, exact: true }).getAttribute("aria-pressed")).toBe("true");
    await view.getByRole("button", { name: "teal", exact: true }).click();
    await eventually("the colour is stored", async () => (await row(`SELECT color FROM project WHERE id = ${q(garden.id)}`))[0] === "teal");
    const updates = browser.commands.filter((c) => c === "project_update").length;
    await view.getByRole("button", { name: "Project colour" }).click();
    await view.getByRole("button", { name: "teal", exact: true }).click();
    await eventually("the same colour was sent again", async () => browser.commands.filter((c) => c === "project_update").length === updates + 1);

    // Its workspace, saved here and opened.
    const workspace = view.getByRole("region", { name: "Workspace", exact: true });
    await workspace.waitFor();
    const add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByLabel("Link or path").fill("/home/dana/garden");
    await add.getByLabel("Link or path").press("Enter");
    await add.waitFor({ state: "hidden" });
    expect(await workspace.getByRole("button", { name: "Open workspace" }).isDisabled()).toBe(true);
    await view.getByRole("button", { name: "Save workspace" }).click();
    await view.getByRole("button", { name: "Save workspace" }).waitFor({ state: "hidden" });
    const items = (await core.invoke("project_workspace_get", { projectId: garden.id })) as Item[];
    expect(items.map((i) => [i.target_kind, i.target])).toEqual([["folder", "/home/dana/garden"]]);
    await workspace.getByRole("button", { name: "Open workspace" }).click();
    await workspace.getByRole("status").filter({ hasText: "1 opened" }).waitFor();
    await browser.screenshot("project-page-light");
    await browser.followTheme("dark");
    await browser.screenshot("project-page-dark");
    await browser.followTheme("light");

    // The task editor shows the project's items as read-only.
    const editor = await openEditor("Dig beds");
    const fromProject = workspaceOf(editor).locator(".ws-group");
    expect(await fromProject.locator("summary").textContent()).toContain("From Garden 2025");
    expect(await fromProject.getByRole("switch").isDisabled()).toBe(true);
    await editor.getByRole("button", { name: "Cancel" }).click();
    await editor.waitFor({ state: "hidden" });

    // Archive and back.
    await view.getByRole("button", { name: "Project actions" }).click();
    await view.getByRole("menuitem", { name: "Archive" }).click();
    await view.getByText("(archived project)").waitFor();
    expect(await row(`SELECT status FROM project WHERE id = ${q(garden.id)}`)).toEqual(["archived"]);
    await view.getByRole("button", { name: "Project actions" }).click();
    await view.getByRole("menuitem", { name: "Unarchive" }).click();
    await view.getByText("(archived project)").waitFor({ state: "hidden" });

    // Deleted: its tasks stay, without a project, on the No project page.
    await view.getByRole("button", { name: "Project actions" }).click();
    await view.getByRole("menuitem", { name: "Delete project" }).click();
    const confirm = page.getByRole("dialog", { name: "Delete project?" });
    await confirm.getByText("Its tasks are kept without a project.").waitFor();
    await confirm.getByRole("button", { name: "Delete project" }).click();
    const none = page.getByRole("region", { name: "No project" });
    await none.waitFor();
    await eventually("the tasks are without a project", async () => (await projectTitles()).length === 5);
    expect(await none.getByText("A place for tasks that stand on their own.").count()).toBe(1);
    await browser.screenshot("no-project-light");
  });

  it("keeps unsaved project workspace edits when a task of the project is completed", async () => {
    const home = await createProject("Home");
    await createTask({ title: "Fix tap", project_id: home.id });
    const page = await openMain();
    await page.getByRole("button", { name: "Home (1 open)" }).click();
    const view = page.getByRole("region", { name: "Home", exact: true });
    const workspace = view.getByRole("region", { name: "Workspace", exact: true });
    await workspace.waitFor();
    const add = await openAdd(workspace);
    await add.getByRole("tab", { name: "Paste or browse" }).click();
    await add.getByLabel("Link or path").fill("https://plumber.example.com");
    await add.getByLabel("Link or path").press("Enter");
    await card("Fix tap").getByRole("checkbox", { name: "Complete Fix tap" }).check();
    await eventually("the task is done", async () => (await row(`SELECT status FROM task WHERE title = 'Fix tap'`))[0] === "done");
    await view.getByRole("heading", { name: "Tasks 0" }).waitFor();
    expect(await workspace.locator(".ws-row").count()).toBe(1);
    await view.getByRole("button", { name: "Save workspace" }).waitFor();
  });

  it("lists completed tasks by when they were done, reopens one, and shows a done task's details", async () => {
    const early = await createTask({ title: "Early this week", notes: "Went well" });
    const before = await createTask({ title: "Last Sunday" });
    const morning = await createTask({ title: "This morning", scheduled_date: TODAY });
    await core.invoke("task_checklist_save", { taskId: early.id, items: [{ text: "Step one", done: true }] });
    await core.setClock(Date.UTC(2025, 2, 10, 9, 0)); // Monday
    await core.invoke("task_complete", { id: early.id });
    await core.setClock(Date.UTC(2025, 2, 9, 18, 0)); // the Sunday before
    await core.invoke("task_complete", { id: before.id });
    await core.setClock(Date.UTC(2025, 2, 12, 8, 30));
    await core.invoke("task_complete", { id: morning.id });
    await core.setClock(NOW);
    const page = await openMain();
    await page.getByRole("button", { name: "Completed", exact: true }).click();
    const view = page.getByRole("region", { name: "Completed" });
    await view.getByRole("region", { name: "Today" }).waitFor();
    const groups = await view.locator(".completed-group").evaluateAll((els) =>
      els.map((e) => [e.getAttribute("aria-label"), Array.from(e.querySelectorAll(".task-title"), (t) => t.textContent)]),
    );
    expect(groups).toEqual([
      ["Today", ["This morning"]],
      ["This week", ["Early this week"]],
      ["Earlier", ["Last Sunday"]],
    ]);
    await browser.screenshot("completed-light");

    // Show older asks for the 30 days before, and finds nothing more.
    await view.getByRole("button", { name: "Show older" }).click();
    await eventually("the older page was asked", async () => browser.commands.filter((c) => c === "tasks_list_completed").length >= 2);
    await view.getByRole("button", { name: "Show older" }).and(view.locator(":enabled")).waitFor();
    expect(await view.locator(".completed-row").count()).toBe(3);

    // A done task's details are read only.
    await view.getByRole("button", { name: "Early this week" }).click();
    const details = page.getByRole("dialog", { name: "Task details" });
    await details.getByText("Went well").waitFor();
    await details.getByRole("img", { name: "Done" }).waitFor();
    expect(await details.getByRole("textbox").count()).toBe(0);
    await browser.screenshot("task-details-light");
    await details.getByRole("button", { name: "Close" }).click();
    await details.waitFor({ state: "hidden" });

    // Undo reopens it: back on the board.
    await view.getByRole("region", { name: "Today" }).getByRole("button", { name: "Undo" }).click();
    await view.getByRole("region", { name: "Today" }).waitFor({ state: "hidden" });
    expect(await row(`SELECT status, completed_at FROM task WHERE id = ${q(morning.id)}`)).toEqual(["todo", null]);
    await page.getByRole("button", { name: "Home", exact: true }).click();
    await card("This morning").waitFor();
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

function entryOf(i: Item) {
  return { kind: i.kind, app_path: i.app_path, target_kind: i.target_kind, target: i.target, label: null, enabled: i.enabled };
}
