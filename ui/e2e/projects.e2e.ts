import { describe, expect, it } from "vitest";
import { eventually, letGo, moveOver, pickUp } from "./harness";
import { core, browser, NOW, TODAY, createTask, createProject, q, row, openMain, card, openEditor, Item, workspaceOf, openAdd, useEditorPages } from "./editorPages";

useEditorPages();

async function projectTitles(): Promise<string[]> {
  return browser.page.getByRole("region", { name: "Project tasks" }).locator(".task-card .task-title").allTextContents();
}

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
