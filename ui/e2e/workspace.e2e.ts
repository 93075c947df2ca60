import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually } from "./harness";
import { core, browser, TODAY, scriptApps, createTask, createProject, openMain, card, openEditor, choose, Item, workspaceOf, openAdd, useEditorPages } from "./editorPages";

useEditorPages();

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

function entryOf(i: Item) {
  return { kind: i.kind, app_path: i.app_path, target_kind: i.target_kind, target: i.target, label: null, enabled: i.enabled };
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

describe("item status on the cards", () => {
  it("asks the desktop again every few seconds, also after the first workspace came while the page was open", async () => {
    await createTask({ title: "Budget review" });
    await core.scriptWindows([]);
    const page = await openMain();
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "No project", exact: true }).click();
    const editor = await openEditor("Budget review");
    await paste(workspaceOf(editor), FIREFOX_WINDOW.detected.value);
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "hidden" });
    await card("Budget review").getByRole("img", { name: "Not open", exact: true }).waitFor();
    // No focus or change of the page: only the periodic check can see the window.
    await core.scriptWindows([FIREFOX_WINDOW]);
    await card("Budget review").getByRole("img", { name: "Open", exact: true }).waitFor({ timeout: 15_000 });
  });
});
