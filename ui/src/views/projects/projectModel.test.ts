import { describe, expect, it } from "vitest";
import { task } from "../../helpers/fixtures";
import { commitNameNotes, completedGroup, completionTimeText, groupCompleted } from "./projectModel";

// Local times, like the page's own days.
const at = (day: string, time = "12:00") => new Date(`${day}T${time}:00`).getTime();

describe("the groups of the completed list", () => {
  const cases: [string, string, number | null, string][] = [
    ["done today", "2025-03-12", at("2025-03-12", "08:30"), "Today"],
    ["done just after midnight today", "2025-03-12", at("2025-03-12", "00:05"), "Today"],
    ["done on this week's Monday, seen on a Wednesday", "2025-03-12", at("2025-03-10"), "This week"],
    ["done on the Sunday before, seen on a Wednesday", "2025-03-12", at("2025-03-09"), "Earlier"],
    ["done on the day before, seen on a Monday", "2025-03-10", at("2025-03-09", "23:59"), "Earlier"],
    ["done on a Sunday, seen that Sunday", "2025-03-16", at("2025-03-16"), "Today"],
    ["done on the Monday, seen on the Sunday", "2025-03-16", at("2025-03-10"), "This week"],
    ["without a completion time", "2025-03-12", null, "Earlier"],
  ];
  it.each(cases)("%s: %s", (_, today, completedAt, group) => {
    expect(completedGroup(completedAt, today)).toBe(group);
  });

  it("keeps the list's order in each group and leaves out empty groups", () => {
    const tasks = [
      task("a", { completed_at: at("2025-03-12", "09:00") }),
      task("b", { completed_at: at("2025-03-08") }),
      task("c", { completed_at: at("2025-03-12", "08:00") }),
      task("d", { completed_at: null }),
    ];
    expect(groupCompleted(tasks, "2025-03-12").map((g) => [g.name, g.tasks.map((t) => t.id)])).toEqual([
      ["Today", ["a", "c"]],
      ["Earlier", ["b", "d"]],
    ]);
  });

  it("groups a list once per day: a visit again gets the same groups, a new day or a reloaded list its own", () => {
    const a = task("a", { completed_at: at("2025-03-12", "09:00") });
    const b = task("b", { completed_at: at("2025-03-08") });
    const list = [a, b];
    const names = (groups: { name: string; tasks: { id: string }[] }[]) => groups.map((g) => [g.name, g.tasks.map((t) => t.id)]);
    const first = groupCompleted(list, "2025-03-12");
    expect(groupCompleted(list, "2025-03-12")).toBe(first);
    expect(names(groupCompleted(list, "2025-03-13"))).toEqual([
      ["This week", ["a"]],
      ["Earlier", ["b"]],
    ]);
    // After a reload (a task reopened), the new list's own groups.
    expect(names(groupCompleted([b], "2025-03-12"))).toEqual([["Earlier", ["b"]]]);
    expect(names(groupCompleted(list, "2025-03-12"))).toEqual(names(first));
  });

  it("shows the time for today and the date otherwise", () => {
    expect(completionTimeText(at("2025-03-12", "08:30"), "2025-03-12")).toMatch(/8:30/);
    expect(completionTimeText(at("2025-03-10"), "2025-03-12")).toMatch(/10/);
    expect(completionTimeText(null, "2025-03-12")).toBe("");
  });
});

describe("committing a project's name and notes", () => {
  const project = { name: "Garden", notes: "Spring" };
  const cases: [string, string, string, ReturnType<typeof commitNameNotes>][] = [
    ["an emptied name is put back and nothing is sent", "   ", "Other notes", { restoreName: "Garden" }],
    ["nothing changed", " Garden ", " Spring ", null],
    ["a new name goes with the notes", " Garden 2025 ", "Spring", { patch: { name: "Garden 2025", notes: "Spring" } }],
    ["emptied notes go as null", "Garden", "  ", { patch: { name: "Garden", notes: null } }],
  ];
  it.each(cases)("%s", (_, name, notes, outcome) => {
    expect(commitNameNotes(name, notes, project)).toEqual(outcome);
  });

  it("counts missing notes as empty", () => {
    expect(commitNameNotes("Garden", "", { name: "Garden", notes: null })).toBeNull();
  });
});
