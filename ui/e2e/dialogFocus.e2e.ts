import { describe, expect, it } from "vitest";
import { eventually } from "./harness";
import { core, TODAY, createTask, card, openMain, useMainWindow } from "./mainWindow";

useMainWindow();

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
});
