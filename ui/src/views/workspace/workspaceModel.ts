// The workspace editor's rules without the DOM: the rows of the open-windows tab, the
// library candidates, icons and status pills of entries.

import type { IconName } from "../../components/Icon";
import type { LibraryItem, OpenWindow } from "../../bridge/types";
import {
  entryIdentity,
  entryKind,
  entryName,
  newEntry,
  type EntryKind,
  type WorkspaceEntry,
} from "../../helpers/entries";
import { parsePastedTarget } from "../../helpers/paste";
import { baseName } from "../../helpers/paths";

export const KIND_LABELS: Record<EntryKind, string> = {
  app: "App",
  folder: "Folder",
  file: "File",
  url: "Website",
  command: "Command",
};

const FALLBACK_ICONS: Record<EntryKind, IconName> = {
  app: "app",
  folder: "folder",
  file: "file",
  url: "globe",
  command: "terminal",
};

export function itemIconFallback(entry: WorkspaceEntry): IconName {
  return FALLBACK_ICONS[entryKind(entry)];
}

// Whose icon an entry shows: its app's, else (a file) the file's own; none for commands.
export function itemIconPath(entry: WorkspaceEntry): string | null {
  if (entry.kind === "command") return null;
  if (entry.app_path) return entry.app_path;
  if (entryKind(entry) === "file" && entry.target) return entry.target;
  return null;
}

export type ItemStatusText = "open" | "not_open" | "unknown";

export function statusPill(status: string | undefined): { className: string; text: string; title: string } | null {
  if (status === "open") return { className: "status-pill open", text: "Open", title: "Open" };
  if (status === "unknown") return { className: "status-pill", text: "Can’t tell", title: "Can’t tell if this is open" };
  return null;
}

export function sharedTitle(usedIn: number): string {
  return `Used in ${usedIn} tasks/projects/repeats. Edits apply to all of them.`;
}

export function entryTooltip(entry: WorkspaceEntry): string {
  const lines = [entry.app_path, entry.target].filter((x): x is string => !!x && x.trim() !== "");
  return lines.length > 0 ? lines.join("\n") : entryName(entry);
}

export const TABS = [
  { key: "windows", label: "On your PC" },
  { key: "paste", label: "Paste or browse" },
  { key: "library", label: "Used before" },
] as const;

export type TabKey = (typeof TABS)[number]["key"];

// The entry a listed window adds, with the target as the row shows it now.
export function windowEntry(window: OpenWindow, targetText: string): WorkspaceEntry {
  const d = window.draft;
  const target = targetText.trim() === "" ? null : targetText.trim();
  const targetKind = target === null ? null : (d.target_kind ?? window.detected?.kind ?? null);
  return {
    ...newEntry(),
    kind: d.kind,
    app_path: d.app_path,
    label: d.label,
    enabled: d.enabled,
    target,
    target_kind: targetKind,
  };
}

export interface WindowRow {
  index: number; // the window's place in the answer
  window: OpenWindow;
  entry: WorkspaceEntry;
  added: boolean;
}

// One row per distinct entry, in the answer's order; `targets` holds each window's
// current target text by index.
export function windowRows(
  windows: readonly OpenWindow[],
  targets: readonly string[],
  present: readonly WorkspaceEntry[],
): WindowRow[] {
  const seen = new Set<string>();
  const have = new Set(present.map(entryIdentity));
  const rows: WindowRow[] = [];
  windows.forEach((window, index) => {
    const entry = windowEntry(window, targets[index] ?? "");
    const identity = entryIdentity(entry);
    if (seen.has(identity)) return;
    seen.add(identity);
    rows.push({ index, window, entry, added: have.has(identity) });
  });
  return rows;
}

export function windowMatches(row: WindowRow, targetText: string, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (q === "") return true;
  return [row.window.app_name, row.window.title, targetText].join(" ").toLowerCase().includes(q);
}

export interface WindowGroup {
  appPath: string;
  appName: string;
  rows: WindowRow[];
}

export function groupByApp(rows: readonly WindowRow[]): WindowGroup[] {
  const groups: WindowGroup[] = [];
  for (const row of rows) {
    let g = groups.find((x) => x.appPath === row.window.app_path);
    if (!g) {
      g = { appPath: row.window.app_path, appName: row.window.app_name, rows: [] };
      groups.push(g);
    }
    g.rows.push(row);
  }
  return groups;
}

// What a row says it will do: "Open" a web address, "(Re)open folder", or "Start" the app.
export function windowRowText(window: OpenWindow, targetText: string): { verb: string; what: string; suffix: string } {
  const t = targetText.trim();
  const hasApp = !!window.draft.app_path;
  if (t === "") return { verb: "Start", what: window.app_name, suffix: "" };
  const kind = window.draft.target_kind ?? window.detected?.kind ?? null;
  if (kind === "url") {
    const what = t.replace(/^https?:\/\//i, "").replace(/^www\./i, "").replace(/\/$/, "");
    return { verb: "Open", what, suffix: hasApp ? ` in ${window.app_name}` : "" };
  }
  return { verb: hasApp ? "Reopen folder" : "Open folder", what: baseName(t) || t, suffix: "" };
}

// The values a row's target can take: the detection's value and alternatives, with the
// current text first when it is not among them.
export function targetChoices(window: OpenWindow, current: string): string[] {
  const d = window.detected;
  if (!d) return [];
  const values = [d.value, ...(d.alternatives ?? [])].filter((v, i, all) => all.indexOf(v) === i);
  if (values.length <= 1) return values;
  return values.includes(current) ? values : [current, ...values];
}

export function addLabel(n: number): string {
  return n > 1 ? `Add ${n} items` : "Add item";
}

// Library items not in the workspace yet.
export function libraryCandidates(library: readonly LibraryItem[], entries: readonly WorkspaceEntry[]): LibraryItem[] {
  const ids = new Set(entries.map((e) => e.item_id).filter((id): id is string => id !== null));
  return library.filter((i) => !ids.has(i.id));
}

export function libraryMatches(item: LibraryItem, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (q === "") return true;
  return `${item.name} ${item.target ?? ""}`.toLowerCase().includes(q);
}

export function usedInText(n: number): string {
  return n === 0 ? "Not used" : `Used in ${n}`;
}

// Dropped paths as entries; paths that cannot be read are left out.
export function droppedEntries(paths: readonly string[]): WorkspaceEntry[] {
  return paths.map((p) => parsePastedTarget(p)).filter((e): e is WorkspaceEntry => e !== null);
}

export function openTitle(dirty: boolean): string {
  return dirty ? "Save your changes first" : "Open the saved items now";
}
