import { describe, expect, it } from "vitest";
import { groupTasks } from "./grouping";
import { project, task } from "./fixtures";

const today = "2024-03-06";

describe("groupTasks", () => {
  const projects = [
    project("arch-empty", { status: "archived", sort_order: 1 }),
    project("b", { sort_order: 2048 }),
    project("arch-used", { status: "archived", sort_order: 2 }),
    project("a", { sort_order: 1024 }),
    project("c-empty", { sort_order: 4096 }),
  ];
  const tasks = [
    task("t3", { project_id: "a", sort_order: 3072, scheduled_date: "2024-03-07" }),
    task("t1", { project_id: "a", sort_order: 1024 }),
    task("t2", { project_id: "a", sort_order: 2048, scheduled_date: "2024-03-01" }),
    task("t4", { project_id: "arch-used", sort_order: 1024 }),
    task("done", { project_id: "arch-empty", status: "done" }),
    task("n2", { sort_order: 2048, scheduled_date: "2024-03-05", day_order: 2048 }),
    task("n1", { sort_order: 2048, scheduled_date: "2024-03-05", day_order: 1024 }),
    task("n0", { sort_order: 1024, scheduled_date: "2024-03-01", overdue_dismissed_for: "2024-03-01" }),
    task("n-old-dismissal", { sort_order: 4096, scheduled_date: "2024-03-04", overdue_dismissed_for: "2024-03-01" }),
    task("n-today", { sort_order: 5000, scheduled_date: today }),
    task("archived", { status: "archived", scheduled_date: "2024-01-01" }),
  ];
  const g = groupTasks(tasks, projects, today);

  it("lists active projects by order, then archived ones with open tasks, then No project last", () => {
    expect(g.groups.map((x) => x.id)).toEqual(["a", "b", "c-empty", "arch-used", null]);
    const last = g.groups[g.groups.length - 1];
    expect(last).toMatchObject({ name: "No project", color: "no-project", archived: false, project: null });
  });

  it("splits each group's open tasks into scheduled and unscheduled, each in list order", () => {
    const a = g.groups[0];
    expect(a.scheduled.map((t) => t.id)).toEqual(["t2", "t3"]);
    expect(a.unscheduled.map((t) => t.id)).toEqual(["t1"]);
    const none = g.groups[4];
    expect(none.scheduled.map((t) => t.id)).toEqual(["n0", "n1", "n2", "n-old-dismissal", "n-today"]);
    expect(g.groups[1].scheduled).toEqual([]);
  });

  it("lists overdue tasks by day and day order, leaving out those dismissed for their day", () => {
    expect(g.overdue.map((t) => t.id)).toEqual(["t2", "n-old-dismissal", "n1", "n2"]);
  });

  it("counts open tasks without a day", () => {
    expect(g.unscheduledCount).toBe(2); // t1, t4
  });

  it("keeps No project when there are no projects or tasks at all", () => {
    const empty = groupTasks([], [], today);
    expect(empty.groups.map((x) => x.name)).toEqual(["No project"]);
    expect(empty.overdue).toEqual([]);
    expect(empty.unscheduledCount).toBe(0);
  });
});
