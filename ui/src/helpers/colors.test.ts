import { describe, expect, it } from "vitest";
import { fnv1a, PROJECT_COLORS, projectColorVars, TASK_COLORS, taskColorVars } from "./colors";

describe("projectColorVars", () => {
  it.each([
    ["blue", "#2864b4", "#79adf3"],
    ["sky", "#1576ae", "#64c5fa"],
    ["no-project", "#6b6b73", "#aaaab5"],
    ["gray", "#6b6b73", "#aaaab5"], // unknown keys are grey
    ["toString", "#6b6b73", "#aaaab5"], // not a key just because objects have it
  ])("%s gives %s / %s", (key, light, dark) => {
    expect(projectColorVars(key)).toEqual({ "--project-light": light, "--project-dark": dark });
  });

  it("is grey without a key and keeps the back end's sixteen keys in order", () => {
    expect(projectColorVars()).toEqual({ "--project-light": "#6b6b73", "--project-dark": "#aaaab5" });
    expect(Object.keys(PROJECT_COLORS)).toEqual([
      "blue", "green", "purple", "orange", "pink", "teal", "red", "yellow",
      "indigo", "cyan", "lime", "amber", "rose", "violet", "brown", "sky",
    ]);
  });
});

describe("taskColorVars", () => {
  it.each([
    // Reference values of 32-bit FNV-1a.
    ["", 0x811c9dc5],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("FNV-1a of %j is %d", (text, hash) => {
    expect(fnv1a(text)).toBe(hash);
  });

  it("hashes the first code unit of each character, so an astral character counts once", () => {
    // U+1F600 is the pair D83D DE00; only D83D is hashed.
    expect(fnv1a("x\u{1F600}y")).toBe(fnv1a("x\uD83Dy"));
  });

  it("picks the pair at hash mod 8, the same every time", () => {
    const id = "01HV5Z8K3M2N4P6Q8R0S2T4V6W";
    const [light, dark] = TASK_COLORS[fnv1a(id) % 8];
    expect(taskColorVars(id)).toEqual({ "--task-light": light, "--task-dark": dark });
    expect(taskColorVars(id)).toEqual(taskColorVars(id));
    expect(taskColorVars("a")).toEqual({ "--task-light": TASK_COLORS[0xe40c292c % 8][0], "--task-dark": TASK_COLORS[0xe40c292c % 8][1] });
  });
});
