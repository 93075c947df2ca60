import type { LaunchResult } from "../bridge/types";

export function launchSummary(results: readonly LaunchResult[]): string {
  const count = (r: LaunchResult["result"]) => results.filter((x) => x.result === r).length;
  const parts = [`${count("launched")} opened`];
  const already = count("already_open");
  if (already) parts.push(`${already} already open`);
  const failed = results.filter((x) => x.result === "failed");
  if (failed.length) {
    parts.push(`${failed.length} failed: ${failed.map((f) => `${f.label} (${f.message ?? ""})`).join(", ")}`);
  }
  return parts.join(" · ");
}
