import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Browser, Core, endTest, eventually, settled } from "./harness";

let core: Core;
let browser: Browser;

beforeEach(async () => {
  core = await Core.start();
  browser = await Browser.start();
});

afterEach(async (ctx) => {
  await endTest(ctx, browser, core);
  // A script error in the page fails the test that caused it.
  expect(browser.errors).toEqual([]);
});

async function openSettings() {
  const { page } = browser;
  await core.reviewShownOn();
  await page.goto(core.url + "/");
  await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Settings" }).click();
  await page.getByRole("button", { name: "System" }).waitFor();
  return page;
}

const pressed = (name: string) => browser.page.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");
const background = () => browser.page.evaluate(() => getComputedStyle(document.body).backgroundColor);

// Clears a field and types into it the way a person does, then leaves it with a key.
async function typeInto(label: string, text: string, leaveWith: "Enter" | "Tab" = "Enter") {
  const field = browser.page.getByLabel(label, { exact: true });
  await field.click();
  await field.press("ControlOrMeta+a");
  await field.press("Backspace");
  if (text) await field.pressSequentially(text);
  await field.press(leaveWith);
  return field;
}

describe("Settings against the real core", () => {
  it("shows every control with the core's values, the note and the version", async () => {
    const page = await openSettings();
    await page.getByText("Velkin v0.2.0").waitFor();
    await page.getByText("Changes save automatically. Launch at login applies at your next login.").waitFor();
    expect(await pressed("System")).toBe("true");
    expect(await pressed("Light")).toBe("false");
    expect(await page.getByLabel("Idle minutes").inputValue()).toBe("5");
    expect(await page.getByLabel("Pomodoro minutes").inputValue()).toBe("25");
    expect(await page.getByRole("switch", { name: "Store window titles" }).isChecked()).toBe(false);
    expect(await page.getByRole("switch", { name: "Launch at login" }).isChecked()).toBe(false);
    expect(browser.commands).toContain("settings_get");
    expect(await background()).toBe("rgb(247, 247, 248)");
    await browser.screenshot("settings-light");
  });

  it("turns the page dark when Dark is chosen, and back with System", async () => {
    const page = await openSettings();
    await page.getByRole("button", { name: "Dark" }).click();
    await eventually("Dark is pressed", async () => (await pressed("Dark")) === "true");
    expect(await core.storedSetting("ui.theme")).toBe("dark");
    // The core re-themed the windows; the browser shows the scheme the web view would report.
    expect(await core.theme()).toBe("dark");
    await browser.followTheme(await core.theme());
    await eventually("the page is dark", async () => (await background()) === "rgb(17, 17, 20)");
    expect(await pressed("System")).toBe("false");
    await browser.screenshot("settings-dark");

    await page.getByRole("button", { name: "System" }).click();
    await eventually("System is pressed", async () => (await pressed("System")) === "true");
    expect(await core.storedSetting("ui.theme")).toBe("system");
    expect(await core.theme()).toBe("system");
    await browser.followTheme(await core.theme());
    await eventually("the page is light", async () => (await background()) === "rgb(247, 247, 248)");

    // Pressing the button already pressed sends nothing.
    const sent = (await browser.sent()).length;
    await page.getByRole("button", { name: "System" }).click();
    await settled(page);
    expect((await browser.sent()).slice(sent)).toEqual([]);
  });

  it("refuses pomodoro minutes the core would refuse, then saves 180", async () => {
    const page = await openSettings();
    const message = page.getByText("Enter a whole number from 1 to 180.");
    for (const text of ["181", "0", "2.5", "", "-5"]) {
      const field = await typeInto("Pomodoro minutes", text);
      await message.waitFor();
      expect(await field.getAttribute("aria-invalid"), text).toBe("true");
    }
    await settled(page);
    expect((await browser.sent()).filter((c) => c === "settings_set")).toEqual([]);
    expect(await core.storedSetting("session.pomodoro_minutes")).toBeUndefined();
    await browser.screenshot("settings-invalid-pomodoro");

    const field = await typeInto("Pomodoro minutes", "180");
    await message.waitFor({ state: "hidden" });
    expect(await field.getAttribute("aria-invalid")).toBe("false");
    await eventually("180 is stored", async () => (await core.storedSetting("session.pomodoro_minutes")) === 180);
    expect(browser.commands.filter((c) => c === "settings_set")).toHaveLength(1);

    // Typing the stored value again and leaving sends nothing.
    await typeInto("Pomodoro minutes", "180", "Tab");
    await settled(page);
    expect((await browser.sent()).filter((c) => c === "settings_set")).toHaveLength(1);

    // A new page reads it back through the core.
    await page.reload();
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "System" }).waitFor();
    expect(await page.getByLabel("Pomodoro minutes").inputValue()).toBe("180");
  });

  it("saves idle minutes and both switches", async () => {
    const page = await openSettings();
    await typeInto("Idle minutes", "0", "Tab");
    await page.getByText("Enter a whole number of minutes, 1 or more.").waitFor();
    await typeInto("Idle minutes", "150119987580", "Tab");
    await page.getByText("Enter a whole number of minutes, 1 or more.").waitFor();
    expect(await core.storedSetting("tracking.idle_minutes")).toBeUndefined();
    await typeInto("Idle minutes", "12", "Tab");
    await eventually("12 is stored", async () => (await core.storedSetting("tracking.idle_minutes")) === 12);

    await page.getByRole("switch", { name: "Store window titles" }).click();
    await eventually("window titles are on", async () => (await core.storedSetting("tracking.window_titles")) === true);
    await page.getByText("Launch at login", { exact: true }).click(); // the row's label toggles its switch
    await eventually("launch at login is on", async () => (await core.storedSetting("app.launch_at_login")) === true);
    const settings = (await core.invoke("settings_get")) as Record<string, unknown>;
    expect(settings["app.launch_at_login"]).toBe(true);

    await page.reload();
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "System" }).waitFor();
    expect(await page.getByRole("switch", { name: "Store window titles" }).isChecked()).toBe(true);
    expect(await page.getByRole("switch", { name: "Launch at login" }).isChecked()).toBe(true);
    expect(await page.getByLabel("Idle minutes").inputValue()).toBe("12");
    await browser.followTheme("dark");
    await browser.screenshot("settings-switches-on-dark");
  });

  it("exports to the chosen file, says nothing when cancelled and shows a refusal", async () => {
    const page = await openSettings();
    const dir = mkdtempSync(join(tmpdir(), "velkin-export-"));
    try {
      const target = join(dir, "velkin-export.json");
      await core.scriptDialog(target);
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByRole("status").filter({ hasText: "Export saved." }).waitFor();
      expect(existsSync(target)).toBe(true);
      const doc = JSON.parse(readFileSync(target, "utf8"));
      expect(Object.keys(doc)).toEqual(["exported_at", "schema_version", "tables"]);

      await core.scriptDialog(null);
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByText("Export saved.").waitFor({ state: "hidden" });
      await eventually("the export is answered", async () => await page.getByRole("button", { name: "Export" }).isEnabled());
      expect(await page.getByRole("region", { name: "Settings" }).getByRole("alert").count()).toBe(0);

      await core.scriptDialog(join(dir, "notes.txt"));
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByRole("alert").filter({ hasText: "Choose a JSON file." }).waitFor();
      expect(existsSync(join(dir, "notes.txt"))).toBe(false);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("deletes all data after the confirmation and shows the defaults again", async () => {
    const project = (await core.invoke("project_create", { name: "Garden" })) as { id: string };
    await core.invoke("task_create", { input: { title: "Plant tulips", project_id: project.id, scheduled_date: "2024-03-05" } });
    await core.invoke("settings_set", { key: "session.pomodoro_minutes", value: 50 });
    await core.invoke("settings_set", { key: "ui.theme", value: "dark" });
    const tables = (await core.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")).map(
      (r) => String(r[0]),
    );
    const rowCount = async () => {
      let n = 0;
      for (const t of tables) n += Number((await core.query(`SELECT COUNT(*) FROM "${t}"`))[0][0]);
      return n;
    };
    expect(tables).toHaveLength(14);
    expect(await rowCount()).toBeGreaterThan(0);

    const page = await openSettings();
    await browser.followTheme(await core.theme());
    expect(await page.getByLabel("Pomodoro minutes").inputValue()).toBe("50");
    const dialog = page.getByRole("dialog", { name: "Delete all data?" });

    // Escape closes the confirmation and deletes nothing.
    await page.getByRole("button", { name: "Delete all data" }).click();
    await dialog.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    // So does Cancel.
    await page.getByRole("button", { name: "Delete all data" }).click();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "hidden" });
    expect(browser.commands).not.toContain("data_delete_all");
    expect(await rowCount()).toBeGreaterThan(0);

    await page.getByRole("button", { name: "Delete all data" }).click();
    await dialog.waitFor();
    await browser.screenshot("settings-delete-confirmation-dark");
    await dialog.getByRole("button", { name: "Delete all data" }).click();
    await dialog.waitFor({ state: "hidden" });
    await page.getByRole("status").filter({ hasText: "Data deleted." }).waitFor();

    expect(await rowCount()).toBe(0);
    expect(await core.theme()).toBe("system");
    await browser.followTheme(await core.theme());
    await eventually("the defaults are shown", async () => (await page.getByLabel("Pomodoro minutes").inputValue()) === "25");
    expect(await pressed("System")).toBe("true");
    // The reload after deleting asked the core for everything again.
    const after = browser.commands.slice(browser.commands.indexOf("data_delete_all") + 1);
    expect(after).toEqual(expect.arrayContaining(["tasks_list", "tasks_list_completed", "projects_list", "settings_get"]));
    await page.getByText("Data deleted.").waitFor();
    await browser.screenshot("settings-after-delete");
  });
});
