import { describe, expect, it } from "vitest";
import type { LaunchRecord, LaunchResult } from "../../bridge/types";
import { IDLE, session } from "../../helpers/fixtures";
import { trimOrNull } from "../../helpers/text";
import {
  barStateText,
  chosenOpenIds,
  dotPulses,
  hasMoreBelow,
  panelCaption,
  sameBesidesClock,
  sessionLaunch,
  sessionOpen,
  showsIdlePrompt,
  showsLaunchSummary,
  showsPomodoroPrompt,
  updateBlocked,
  updateNoticeText,
} from "./sessionView";

describe("what a tick leaves as it was", () => {
  const shown = session({ elapsed_ms: 5_000, target_ms: 1_500_000, mode: "pomodoro" });

  it("is a snapshot that differs at most in its clock", () => {
    expect(sameBesidesClock(shown, { ...shown, elapsed_ms: 6_000 })).toBe(true);
    expect(sameBesidesClock(shown, { ...shown, target_ms: null })).toBe(true);
    expect(sameBesidesClock(null, null)).toBe(true);
    expect(sameBesidesClock(shown, null)).toBe(false);
    expect(sameBesidesClock(null, shown)).toBe(false);
  });

  it("is not one that differs in anything else", () => {
    const other: Partial<Record<keyof typeof shown, unknown>> = {
      state: "paused",
      session_id: "s2",
      task_id: "t2",
      task_title: "Other",
      task_next_step: "Next",
      mode: "open",
      started_at: 1,
      target_reached: true,
      idle_started_at: 9_000,
    };
    // Every field besides the clock, so that a field added later is not forgotten here.
    expect(Object.keys(other).sort()).toEqual(
      Object.keys(shown)
        .filter((k) => k !== "elapsed_ms" && k !== "target_ms")
        .sort(),
    );
    for (const [field, value] of Object.entries(other)) {
      expect(sameBesidesClock(shown, { ...shown, [field]: value }), field).toBe(false);
    }
  });
});

describe("session texts", () => {
  it.each([
    ["running", "Working on", "Working", true],
    ["paused", "Paused", "Paused", false],
    ["launching", "Opening workspace…", "Opening…", true],
  ] as const)("a %s session reads %s in the panel and %s in the bar (dot pulses: %s)", (state, panel, bar, pulses) => {
    expect(panelCaption(state)).toBe(panel);
    expect(barStateText(state)).toBe(bar);
    expect(dotPulses(state)).toBe(pulses);
  });

  it("the bar without a session reads Working beside its disabled buttons, its dot still", () => {
    expect(barStateText(null)).toBe("Working");
    expect(dotPulses(null)).toBe(false);
    expect(dotPulses("idle")).toBe(false);
    expect(sessionOpen(null)).toBe(false);
    expect(sessionOpen(IDLE)).toBe(false);
    expect(sessionOpen(session({ state: "paused" }))).toBe(true);
  });

  it.each([
    ["No installed version known", "0.3.0", null, "Update ready"],
    ["no version in the status", null, "0.2.0", "Update ready"],
    ["both known", "0.3.0", "0.2.0", "Velkin 0.3.0 is ready (you have 0.2.0)"],
  ])("the update notice with %s", (_what, version, current, text) => {
    expect(updateNoticeText(version, current)).toBe(text);
  });

  it.each([
    ["  Send the draft  ", "Send the draft"],
    [" \n\t ", null],
    ["", null],
  ])("a hand-off note %j is sent as %j", (typed, sent) => {
    expect(trimOrNull(typed)).toBe(sent);
  });
});

describe("which prompts show", () => {
  it.each([
    // what, snapshot, idle prompt, pomodoro prompt
    ["a running session idle since a while", session({ idle_started_at: 5 }), true, false],
    ["a paused session with an idle start", session({ state: "paused", idle_started_at: 5 }), false, false],
    ["a launching session with an idle start", session({ state: "launching", idle_started_at: 5 }), false, false],
    ["a pomodoro at its target", session({ mode: "pomodoro", target_reached: true }), false, true],
    ["a paused pomodoro at its target", session({ mode: "pomodoro", state: "paused", target_reached: true }), false, true],
    ["a pomodoro at its target after an idle stretch", session({ mode: "pomodoro", target_reached: true, idle_started_at: 5 }), true, true],
    ["an open session flagged as reached", session({ target_reached: true }), false, false],
    ["no session yet", null, false, false],
  ])("%s", (_what, snapshot, idle, pomodoro) => {
    expect(showsIdlePrompt(snapshot)).toBe(idle);
    expect(showsPomodoroPrompt(snapshot)).toBe(pomodoro);
  });

  it.each([
    ["no snapshot yet counts as open", null, false, true],
    ["an idle snapshot allows it", IDLE, false, false],
    ["a running session blocks it", session(), false, true],
    ["a paused session is still open", session({ state: "paused" }), false, true],
    ["an attempt in progress blocks it", IDLE, true, true],
  ])("the update button: %s", (_what, snapshot, attempting, blocked) => {
    expect(updateBlocked(snapshot, attempting)).toBe(blocked);
  });
});

describe("launch choices", () => {
  const pending = [
    { item_id: "a", label: "Editor" },
    { item_id: "b", label: "Dev server" },
    { item_id: "c", label: "Docs" },
  ];

  it.each([
    ["nothing changed: everything counts as already open", {}, []],
    ["the chosen ones in list order", { c: "open", a: "open", b: "already_open" }, ["a", "c"]],
    ["a choice set back to already open", { b: "already_open" }, []],
  ] as const)("%s", (_what, choices, ids) => {
    expect(chosenOpenIds(pending, choices)).toEqual(ids);
  });

  it.each([
    // scrollHeight, clientHeight, scrollTop, more below
    [300, 200, 0, true],
    [300, 200, 98.5, true],
    [300, 200, 99, false],
    [300, 200, 100, false],
    [201, 200, 0, false],
    [300, 200, -40, true], // an overscroll bounce counts as the top
    [200, 200, 0, false],
  ])("a list %i high in %i scrolled to %i has more below: %s", (scroll, client, top, more) => {
    expect(hasMoreBelow(scroll, client, top)).toBe(more);
  });

  it("takes the held launch of the shown session only", () => {
    const record = (id: string, sessionId: string | null): LaunchRecord => ({
      launch_id: id,
      task_id: "t",
      project_id: null,
      session_id: sessionId,
      results: [],
      pending,
    });
    const launches = [record("l1", null), record("l2", "s0"), record("l3", "s1")];
    expect(sessionLaunch(launches, session({ session_id: "s1" }))?.launch_id).toBe("l3");
    expect(sessionLaunch(launches, IDLE)).toBeUndefined();
    expect(sessionLaunch(launches, null)).toBeUndefined();
  });

  it("shows a summary until those very results were seen for 15 seconds", () => {
    const first: LaunchResult[] = [{ item_id: "a", label: "Editor", result: "launched", message: null }];
    const again = [...first];
    expect(showsLaunchSummary([], null)).toBe(false);
    expect(showsLaunchSummary(first, null)).toBe(true);
    expect(showsLaunchSummary(first, first)).toBe(false);
    // A newer launch with the same results shows for its own 15 seconds.
    expect(showsLaunchSummary(again, first)).toBe(true);
  });
});
