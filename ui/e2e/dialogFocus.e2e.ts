import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually } from "./harness";
import { core, browser, TODAY, YESTERDAY, createTask, card, openMain, useMainWindow } from "./mainWindow";

useMainWindow();

// Where the focus is: the modal dialog around it (null: none) and what it is.
async function focus(page: Page): Promise<{ dialog: string | null; what: string }> {
  return page.evaluate(() => {
    const el = document.activeElement;
    const what = !el || el === document.body ? "body" : (el.getAttribute("aria-label") ?? (el.textContent ?? "").trim().slice(0, 40)) || el.tagName;
    return { dialog: el?.closest('[aria-modal="true"]')?.getAttribute("aria-label") ?? null, what };
  });
}

// The elements Tab stops at inside the dialog.
async function stops(page: Page, dialog: string): Promise<number> {
  return page.evaluate((name) => {
    const frame = document.querySelector(`[aria-modal="true"][aria-label="${name}"]`)!;
    return Array.from(frame.querySelectorAll<HTMLElement>("a[href], button, input, select, textarea, [tabindex]")).filter(
      (el) => el.tabIndex >= 0 && !el.matches(":disabled") && el.getClientRects().length > 0,
    ).length;
  }, dialog);
}

// Tab (or Shift+Tab) past the last stop: the focus never leaves the dialog and comes
// round again (a radio group is one stop, so the count is an upper bound).
async function walkAround(page: Page, dialog: string, key: "Tab" | "Shift+Tab") {
  const n = await stops(page, dialog);
  expect(n).toBeGreaterThan(0);
  const seen: string[] = [];
  for (let i = 0; i < n + 2; i++) {
    await page.keyboard.press(key);
    const at = await focus(page);
    expect(at.dialog, `${key} ${i + 1} went to ${at.what}`).toBe(dialog);
    seen.push(at.what);
  }
  expect(new Set(seen).size).toBeLessThan(seen.length);
}

async function startSession(page: Page, title: string) {
  await card(title).getByRole("button", { name: `Start ${title}`, exact: true }).click();
  await page.getByRole("region", { name: "Current session" }).waitFor();
}

const newProject = (page: Page) => page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "New project", exact: true });

// Each modal dialog, opened the way a person opens it, by the name it carries.
const dialogs: [string, (page: Page) => Promise<string>][] = [
  ["the task editor", async () => (await card("Alpha").click(), "Edit task")],
  ["New project", async (page) => (await newProject(page).click(), "New project")],
  [
    "the pomodoro dialog",
    async (page) => {
      await card("Alpha").getByRole("button", { name: "Start a pomodoro for Alpha" }).click();
      await page.getByLabel("Length in minutes").and(page.locator(":enabled")).waitFor();
      return "Start a pomodoro for Alpha";
    },
  ],
  [
    "Add to workspace over the task editor",
    async (page) => {
      await card("Alpha").click();
      await page.getByRole("dialog", { name: "Edit task" }).getByRole("button", { name: "Add", exact: true }).last().click();
      return "Add to workspace";
    },
  ],
  [
    "the hand-off dialog",
    async (page) => {
      await startSession(page, "Alpha");
      await page.getByRole("region", { name: "Current session" }).getByRole("button", { name: "Stop" }).click();
      return "Stop session";
    },
  ],
  [
    "the quit dialog",
    async (page) => {
      await startSession(page, "Alpha");
      await core.tray("quit");
      return "Quit Velkin";
    },
  ],
];

describe("focus in modal dialogs", () => {
  it("puts the focus on Length in minutes once the pomodoro setting has loaded, so Enter starts", async () => {
    await createTask({ title: "Alpha", scheduled_date: TODAY });
    await core.invoke("settings_set", { key: "session.pomodoro_minutes", value: 40 });
    const page = await openMain();
    await card("Alpha").getByRole("button", { name: "Start a pomodoro for Alpha" }).click();
    const field = page.getByLabel("Length in minutes");
    await eventually("the field has the focus", async () => await field.evaluate((el) => el === document.activeElement));
    expect(await field.inputValue()).toBe("40");
    await page.keyboard.press("Enter");
    await eventually("the pomodoro runs", async () => (await core.query("SELECT target_minutes FROM session"))[0]?.[0] === 40);
  });

  it.each(dialogs)("keeps Tab and Shift+Tab inside %s, with the page behind inert", async (_, open) => {
    await createTask({ title: "Alpha", scheduled_date: TODAY, next_step: "Begin" });
    const page = await openMain();
    const name = await open(page);
    await page.getByRole("dialog", { name }).waitFor();
    await browser.quiet();
    await walkAround(page, name, "Tab");
    await walkAround(page, name, "Shift+Tab");
    expect(await page.locator("#root").getAttribute("inert")).toBe("");
    await page.screenshot({ path: browser.screenshotPath(`dialog-focus-${name}`) });
  });

  it("keeps the focus inside the review dialog", async () => {
    await createTask({ title: "Left over", scheduled_date: YESTERDAY });
    const page = await openMain({ review: true });
    await page.getByRole("dialog", { name: "Review unfinished tasks" }).waitFor();
    await walkAround(page, "Review unfinished tasks", "Tab");
    await walkAround(page, "Review unfinished tasks", "Shift+Tab");
  });
});

// What has the focus: a card (by title), a day's list, the middle pane, or a control.
async function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    if (el.matches(".task-card")) return `card ${el.querySelector(".task-title")?.textContent}`;
    if (el.matches(".task-list")) return `list of ${el.closest<HTMLElement>("[data-date]")?.dataset.date ?? "?"}`;
    if (el.matches(".middle-pane")) return "middle pane";
    return `${el.tagName.toLowerCase()} ${el.getAttribute("aria-label") ?? el.textContent?.trim()}`;
  });
}

describe("focus after a dialog closes", () => {
  it("goes back to the card or control that opened it, or to what still stands around it", async () => {
    await createTask({ title: "Alpha", scheduled_date: TODAY });
    await createTask({ title: "Bravo", scheduled_date: TODAY });
    const page = await openMain();
    const editor = page.getByRole("dialog", { name: "Edit task" });

    // The editor, opened by keyboard and by a click, closed every way.
    for (const close of ["Escape", "Cancel", "Save"]) {
      await card("Alpha").focus();
      await page.keyboard.press("Enter");
      await editor.getByLabel("Title").waitFor();
      await browser.quiet();
      if (close === "Escape") await page.keyboard.press("Escape");
      else await editor.getByRole("button", { name: close, exact: true }).click();
      await editor.waitFor({ state: "hidden" });
      expect(await focused(page), close).toBe("card Alpha");
    }
    await card("Bravo").click();
    await editor.getByRole("button", { name: "Cancel" }).click();
    expect(await focused(page)).toBe("card Bravo");

    // The pomodoro dialog: Cancel goes back to its button; after Start the button is
    // disabled, so the card takes the focus.
    const pomodoro = page.getByRole("dialog", { name: "Start a pomodoro for Alpha" });
    for (const close of ["Cancel", "Start pomodoro"]) {
      await card("Alpha").getByRole("button", { name: "Start a pomodoro for Alpha" }).click();
      await pomodoro.getByLabel("Length in minutes").and(page.locator(":enabled")).waitFor();
      await pomodoro.getByRole("button", { name: close }).click();
      await pomodoro.waitFor({ state: "hidden" });
      expect(await focused(page), close).toBe(close === "Cancel" ? "button Start a pomodoro for Alpha" : "card Alpha");
    }

    // The hand-off dialog goes with the session panel: the pane holds the focus.
    await page.getByRole("region", { name: "Current session" }).getByRole("button", { name: "Stop" }).click();
    await page.getByRole("dialog", { name: "Stop session" }).getByRole("button", { name: "Stop session" }).click();
    await page.getByRole("region", { name: "Current session" }).waitFor({ state: "detached" });
    expect(await focused(page)).toBe("middle pane");

    // A deleted task's card is gone: its day's list takes the focus.
    await card("Bravo").focus();
    await page.keyboard.press("Enter");
    await editor.getByRole("button", { name: "Delete" }).click();
    await editor.getByRole("alertdialog").getByRole("button", { name: "Delete", exact: true }).click();
    await editor.waitFor({ state: "hidden" });
    await card("Bravo").waitFor({ state: "detached" });
    expect(await focused(page)).toBe(`list of ${TODAY}`);

    // New project: Escape goes back to its button, and so does Create.
    for (const close of ["Escape", "Create project"]) {
      await newProject(page).click();
      const dialog = page.getByRole("dialog", { name: "New project" });
      await dialog.getByLabel("Name").fill("Garden");
      if (close === "Escape") await page.keyboard.press("Escape");
      else await dialog.getByRole("button", { name: close }).click();
      await dialog.waitFor({ state: "hidden" });
      expect(await focused(page), close).toBe("button New project");
    }
  });
});
