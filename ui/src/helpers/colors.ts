import type { CSSProperties } from "react";

// Key → [light theme, dark theme], in the back end's palette order.
export const PROJECT_COLORS: Record<string, readonly [string, string]> = {
  blue: ["#2864b4", "#79adf3"],
  green: ["#307344", "#80c999"],
  purple: ["#8050a5", "#c39be5"],
  orange: ["#a95a13", "#edac70"],
  pink: ["#ac3975", "#ef9bc5"],
  teal: ["#167773", "#6dcac2"],
  red: ["#b2443d", "#f49a91"],
  yellow: ["#8b7012", "#dcca68"],
  indigo: ["#5558ac", "#a5a8f1"],
  cyan: ["#087d98", "#57d5e5"],
  lime: ["#597b18", "#b3d85a"],
  amber: ["#97630b", "#f2c14e"],
  rose: ["#b03155", "#ff85a5"],
  violet: ["#6935bb", "#b58aff"],
  brown: ["#795336", "#c99b78"],
  sky: ["#1576ae", "#64c5fa"],
};

export const NO_PROJECT_COLOR: readonly [string, string] = ["#6b6b73", "#aaaab5"];

export const TASK_COLORS: readonly (readonly [string, string])[] = [
  ["#4064b1", "#91adf0"],
  ["#9a4e8c", "#d798cf"],
  ["#2b7b70", "#76c8b7"],
  ["#a56528", "#e3b076"],
  ["#7758a8", "#bda0e8"],
  ["#ac505b", "#eea1aa"],
  ["#5e7130", "#b5c887"],
  ["#3b789c", "#86bfdc"],
];

export type StyleVars = CSSProperties & Record<`--${string}`, string>;

export function projectColorVars(key: string = "no-project"): StyleVars {
  const [light, dark] = Object.hasOwn(PROJECT_COLORS, key) ? PROJECT_COLORS[key] : NO_PROJECT_COLOR;
  return { "--project-light": light, "--project-dark": dark };
}

// 32-bit FNV-1a over the first UTF-16 code unit of each character.
export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (const ch of text) {
    hash ^= ch.charCodeAt(0);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function taskColorVars(taskId: string): StyleVars {
  const [light, dark] = TASK_COLORS[fnv1a(taskId) % TASK_COLORS.length];
  return { "--task-light": light, "--task-dark": dark };
}
