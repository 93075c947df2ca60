import { describe, expect, it } from "vitest";
import type { LaunchResult } from "../bridge/types";
import { launchSummary } from "./launch";

const r = (result: LaunchResult["result"], label = "x", message: string | null = null): LaunchResult => ({
  item_id: label,
  label,
  result,
  message,
});

describe("launchSummary", () => {
  it.each([
    [[], "0 opened"],
    [[r("already_open")], "0 opened · 1 already open"],
    [[r("launched"), r("launched")], "2 opened"],
    [
      [r("launched", "Editor"), r("already_open", "Docs"), r("failed", "Build", "not found")],
      "1 opened · 1 already open · 1 failed: Build (not found)",
    ],
    [
      [r("failed", "A", "no app"), r("failed", "B", "denied")],
      "0 opened · 2 failed: A (no app), B (denied)",
    ],
  ])("%j reads %s", (results, text) => {
    expect(launchSummary(results)).toBe(text);
  });
});
