// axe-core in the page under test: every rule it runs by default, the two whose findings
// come from values the design fixes limited to those elements.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export interface Finding {
  rule: string;
  impact: string | null;
  targets: string[];
  summary: string;
}

// Nodes whose finding stays as designed:
// - color-contrast: text drawn in the "--muted" or "--faint" colour of the theme;
// - label-content-name-mismatch: the sidebar's project buttons, whose label adds the
//   open count to the name ("{name} ({open_task_count} open)"), and the Tasks tab,
//   labelled "Tasks, {n} unscheduled" over its text "Tasks {n}".
const EXCUSED_NAME_MISMATCH = ".sidebar .project-item, #tab-tasks";

export async function axeFindings(page: Page): Promise<Finding[]> {
  await page.evaluate(axeSource);
  // Colours are read as drawn at rest: a theme change runs colour transitions, a dialog
  // fades in.
  await page.evaluate(() => {
    for (const a of document.getAnimations()) if (a.effect?.getComputedTiming().iterations !== Infinity) a.finish();
  });
  return page.evaluate(async (excusedNameMismatch) => {
    type AxeNode = { target: string[]; impact: string | null; failureSummary?: string };
    type AxeResult = { id: string; impact: string | null; nodes: AxeNode[] };
    const axe = (window as unknown as { axe: { run(ctx: Document, opts: unknown): Promise<{ violations: AxeResult[] }> } }).axe;
    const { violations } = await axe.run(document, {
      rules: { "color-contrast": { enabled: true }, "label-content-name-mismatch": { enabled: true } },
      resultTypes: ["violations"],
    });
    // The fixed colours as this theme resolves them.
    const probe = document.createElement("span");
    document.body.appendChild(probe);
    const fixed = ["--muted", "--faint"].map((v) => {
      probe.style.color = `var(${v})`;
      return getComputedStyle(probe).color;
    });
    probe.remove();
    const element = (n: AxeNode) => document.querySelector(n.target[n.target.length - 1]);
    const excused = (rule: string, n: AxeNode) => {
      const el = element(n);
      if (!el) return false;
      if (rule === "color-contrast") return fixed.includes(getComputedStyle(el).color);
      if (rule === "label-content-name-mismatch") return el.matches(excusedNameMismatch);
      return false;
    };
    return violations.flatMap((v) =>
      v.nodes.filter((n) => !excused(v.id, n)).map((n) => ({ rule: v.id, impact: n.impact ?? v.impact, targets: n.target, summary: n.failureSummary ?? "" })),
    );
  }, EXCUSED_NAME_MISMATCH);
}

// Findings counted by rule, for a readable failure.
export function byRule(findings: Finding[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const f of findings) counts[f.rule] = (counts[f.rule] ?? 0) + 1;
  return counts;
}
