import { describe, expect, it } from "vitest";
import {
  blockedText,
  blockPomodoroMinutes,
  dropMinute,
  layoutLanes,
  moveBlockRange,
  newBlockRange,
  roundToGrid,
  timeText,
} from "./calendar";
import { repeatRuleText } from "./repeat";

const block = (id: string, from: string, to: string) => {
  const m = (t: string) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));
  return { id, start_minute: m(from), end_minute: m(to) };
};
const lanes = (blocks: ReturnType<typeof block>[]) => layoutLanes(blocks).map((e) => [e.block.id, e.lane, e.lanes]);

describe("grid and time texts", () => {
  it.each([
    [7.5, 15],
    [-7.5, 0],
    [7.49, 0],
    [22.5, 30],
    [787, 780],
    [788, 795],
  ])("roundToGrid(%d) is %d", (x, r) => {
    expect(roundToGrid(x) + 0).toBe(r);
  });
  it.each([
    [0, "00:00"],
    [540, "09:00"],
    [605, "10:05"],
    [1440, "24:00"],
  ])("timeText(%d) is %s", (m, text) => {
    expect(timeText(m)).toBe(text);
  });
  it.each([
    [45, "blocked 45m"],
    [60, "blocked 1h"],
    [90, "blocked 1h 30m"],
    [120, "blocked 2h"],
    [135, "blocked 2h 15m"],
  ])("%d blocked minutes read %s", (m, text) => {
    expect(blockedText(m)).toBe(text);
  });
});

describe("new blocks from a drop", () => {
  it.each([
    // minute, planned, start, end
    [787, null, 780, 810], // 13:07 without planned minutes: 13:00-13:30
    [787, 50, 780, 840], // 50 minutes round up to an hour
    [1425, 60, 1425, 1440], // 23:45 is cut at midnight
    [1439, 30, 1425, 1440], // never starts after 23:45
    [-20, 30, 0, 30],
    [600, 1, 600, 615], // at least one grid step
    [600, 0, 600, 615],
  ])("at minute %d with %s planned: %d-%d", (minute, planned, start, end) => {
    expect(newBlockRange(minute, planned)).toEqual({ start, end });
  });

  it("takes now for a keyboard drop on today only while now is in view", () => {
    // 600 px of calendar visible from 08:00 (scrollTop 1920 px) covers 08:00 to 10:30.
    expect(dropMinute(1920, 600, true, 555)).toBe(555);
    expect(dropMinute(1920, 600, true, 630)).toBe(480); // 10:30 is just out of view
    expect(dropMinute(1920, 600, true, 479)).toBe(480);
    expect(dropMinute(1920, 600, false, 555)).toBe(480);
    expect(newBlockRange(dropMinute(1920, 600, true, 557), null)).toEqual({ start: 555, end: 585 });
  });
});

describe("moving and resizing blocks", () => {
  const b = { start: 540, end: 600 }; // 09:00-10:00
  it.each([
    // dy px, edge, start, end
    [120, "move", 570, 630], // 30 minutes down
    [-30, "move", 540, 600], // -7.5 minutes round up to 0
    [-31, "move", 525, 585],
    [4 * 60 * 20, "move", 1380, 1440], // past midnight stops with its end at 24:00
    [-4 * 60 * 20, "move", 0, 60],
    [400, "start", 585, 600], // the top edge stops 15 minutes before the end
    [-120, "start", 510, 600],
    [-4000, "start", 0, 600],
    [-400, "end", 540, 555], // the bottom edge stops 15 minutes after the start
    [4 * 60 * 20, "end", 540, 1440],
    [30, "end", 540, 615],
  ] as const)("a drag of %d px on %s gives %d-%d", (dy, edge, start, end) => {
    expect(moveBlockRange(b, dy, edge)).toEqual({ start, end });
  });
});

describe("pomodoro length of a block", () => {
  const now = new Date(2024, 2, 4, 10, 47, 40); // 12 minutes 20 seconds before 11:00
  it.each([
    [{ date: "2024-03-04", start: 630, end: 660 }, 13], // running: what is left, rounded up
    [{ date: "2024-03-05", start: 630, end: 660 }, 30], // another day: its length
    [{ date: "2024-03-04", start: 660, end: 690 }, 30], // not started yet
    [{ date: "2024-03-04", start: 0, end: 1440 }, 180], // never above 180
    [{ date: "2024-03-04", start: 600, end: 645 }, 45], // already over
  ])("%j offers %d minutes", (blk, minutes) => {
    expect(blockPomodoroMinutes(blk, "2024-03-04", now)).toBe(minutes);
  });
});

describe("lanes", () => {
  it("puts overlapping blocks side by side and reuses a lane once it is free", () => {
    expect(lanes([block("c", "10:00", "11:00"), block("b", "09:30", "10:30"), block("a", "09:00", "10:00")])).toEqual([
      ["a", 0, 2],
      ["b", 1, 2],
      ["c", 0, 2],
    ]);
  });
  it("starts a new cluster for a block that only touches the one before", () => {
    expect(lanes([block("a", "09:00", "10:00"), block("b", "10:00", "11:00")])).toEqual([
      ["a", 0, 1],
      ["b", 0, 1],
    ]);
  });
  it("counts lanes per cluster and orders equal starts by end, then id", () => {
    expect(
      lanes([
        block("z", "08:00", "09:00"),
        block("y", "08:00", "09:00"),
        block("x", "08:00", "08:30"),
        block("w", "12:00", "13:00"),
        block("v", "08:45", "12:15"),
      ]),
    ).toEqual([
      ["x", 0, 3],
      ["y", 1, 3],
      ["z", 2, 3],
      ["v", 0, 3], // starts before the cluster's end (09:00) and takes the lane x freed
      ["w", 1, 3], // the cluster runs on to 12:15 through v
    ]);
    expect(layoutLanes([])).toEqual([]);
  });
});

describe("repeat rule texts", () => {
  const rule = { interval: 1, weekdays: null, month_day: null, start_date: "2026-01-05", end_date: null };
  it.each([
    [{ ...rule, freq: "daily" as const }, "Every day"],
    [{ ...rule, freq: "daily" as const, interval: 3 }, "Every 3 days"],
    [{ ...rule, freq: "weekly" as const, weekdays: 31 }, "Every weekday"],
    [{ ...rule, freq: "weekly" as const, weekdays: 31, interval: 2 }, "Every 2 weeks on Mon, Tue, Wed, Thu, Fri"],
    [{ ...rule, freq: "weekly" as const, weekdays: 9, interval: 2 }, "Every 2 weeks on Mon, Thu"],
    [{ ...rule, freq: "weekly" as const, weekdays: 64 }, "Every week on Sun"],
    [{ ...rule, freq: "monthly" as const, month_day: 31, end_date: "2026-12-31" }, "Every month on day 31 until 2026-12-31 (inclusive)"],
    [{ ...rule, freq: "monthly" as const, month_day: 1, interval: 2 }, "Every 2 months on day 1"],
  ])("%j reads %s", (r, text) => {
    expect(repeatRuleText(r)).toBe(text);
  });
});
