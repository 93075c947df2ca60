import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterEach, beforeEach, expect } from "vitest";
import { Browser, Core, endTest, startAt } from "./harness";

export let core: Core;
export let browser: Browser;

// Wednesday 12 March 2025, 10:00 UTC, in the core and in the page.
export const NOW = Date.UTC(2025, 2, 12, 10, 0, 0);
export const TODAY = "2025-03-12";

// Installed applications must start existing programs: small scripts stand in for them.
let appsDir: string | null = null;

export async function scriptApps(names: Record<string, string>, icons: Record<string, number[]> = {}): Promise<Record<string, string>> {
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

export interface Task {
  id: string;
  title: string;
}

export async function createTask(input: Record<string, unknown>): Promise<Task> {
  return (await core.invoke("task_create", { input })) as Task;
}

export async function createProject(name: string): Promise<{ id: string; name: string; color: string }> {
  return (await core.invoke("project_create", { name })) as { id: string; name: string; color: string };
}

export function q(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

export async function row(sql: string): Promise<unknown[]> {
  const rows = await core.query(sql);
  return rows[0] ?? [];
}

export async function openMain(): Promise<Page> {
  const { page } = browser;
  await core.reviewShownOn(TODAY);
  await page.goto(core.url + "/");
  await page.getByRole("region", { name: "Week board" }).waitFor();
  return page;
}

export function card(title: string): Locator {
  return browser.page.locator(".task-card").filter({ has: browser.page.getByText(title, { exact: true }) });
}

// Opens a task's editor from its card, as a person clicks it.
export async function openEditor(title: string): Promise<Locator> {
  await card(title).first().locator(".task-title").click();
  const editor = browser.page.getByRole("dialog", { name: "Edit task" });
  await editor.waitFor();
  await editor.getByRole("button", { name: "Save" }).and(editor.locator(":enabled")).waitFor();
  // Everything the editor and the page asked for has come back: nothing re-renders under the test.
  await browser.quiet();
  return editor;
}

// Chooses an option of a custom select by pointer.
export async function choose(select: Locator, option: string) {
  await select.click();
  await browser.page.getByRole("listbox").getByRole("option", { name: option, exact: true }).click();
}

export interface Item {
  read_only: boolean;
  kind: string;
  app_path: string | null;
  target_kind: string | null;
  target: string | null;
  enabled: boolean;
  name: string;
}

export function workspaceOf(editor: Locator): Locator {
  return editor.getByRole("region", { name: "Workspace" });
}

export async function openAdd(workspace: Locator): Promise<Locator> {
  await workspace.getByRole("button", { name: "Add", exact: true }).click();
  const dialog = browser.page.getByRole("dialog", { name: "Add to workspace" });
  await dialog.waitFor();
  return dialog;
}

// A fresh core and browser for each test of the file that calls this.
export function useEditorPages() {
  beforeEach(async () => {
    ({ core, browser } = await startAt(NOW));
  });

  afterEach(async (ctx) => {
    await endTest(ctx, browser, core);
    if (appsDir) rmSync(appsDir, { recursive: true, force: true });
    appsDir = null;
    expect(browser.errors).toEqual([]);
  });
}
