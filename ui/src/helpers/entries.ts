import type { ItemKind, LibraryItem, TargetKind, WorkspaceEntryInput, WorkspaceItem } from "../bridge/types";
import { baseName, pathKey } from "./paths";

// The page's editing form of a workspace item.
export interface WorkspaceEntry {
  key: string;
  read_only: boolean;
  item_id: string | null;
  name: string | null;
  used_in: number;
  kind: ItemKind;
  app_path: string | null;
  target_kind: TargetKind | null;
  target: string | null;
  label: string | null;
  enabled: boolean;
}

export type EntryKind = "app" | "folder" | "file" | "url" | "command";
export const ENTRY_KINDS: readonly EntryKind[] = ["app", "folder", "file", "url", "command"];

let drafts = 0;
function draftKey(): string {
  drafts += 1;
  return `draft-${drafts}`;
}

const blank = (text: string | null | undefined) => text === null || text === undefined || text.trim() === "";

export function newEntry(): WorkspaceEntry {
  return {
    key: draftKey(),
    read_only: false,
    item_id: null,
    name: null,
    used_in: 0,
    kind: "open",
    app_path: null,
    target_kind: null,
    target: null,
    label: null,
    enabled: true,
  };
}

export function entryFromItem(item: WorkspaceItem): WorkspaceEntry {
  return {
    key: item.read_only ? `project:${item.id}` : item.id,
    read_only: item.read_only,
    item_id: item.id,
    name: item.name,
    used_in: item.used_in,
    kind: item.kind,
    app_path: item.app_path,
    target_kind: item.target_kind,
    target: item.target,
    label: item.label,
    enabled: item.enabled,
  };
}

export function entryFromLibrary(item: LibraryItem): WorkspaceEntry {
  return {
    key: draftKey(),
    read_only: false,
    item_id: item.id,
    name: item.name,
    used_in: item.used_in + 1,
    kind: item.kind,
    app_path: item.app_path,
    target_kind: item.target_kind,
    target: item.target,
    label: item.label,
    enabled: true,
  };
}

export function entryInput(e: Pick<WorkspaceEntry, keyof WorkspaceEntryInput>): WorkspaceEntryInput {
  return {
    item_id: e.item_id,
    kind: e.kind,
    app_path: e.app_path,
    target_kind: e.target_kind,
    target: e.target,
    label: e.label,
    enabled: e.enabled,
  };
}

export function entriesChanged(entries: readonly WorkspaceEntry[], saved: readonly WorkspaceItem[]): boolean {
  const a = entries.map(entryInput);
  const b = saved.map((item) => entryInput({ ...item, item_id: item.id }));
  return JSON.stringify(a) !== JSON.stringify(b);
}

export function editEntry(entry: WorkspaceEntry, changes: Partial<WorkspaceEntry>): WorkspaceEntry {
  return { ...entry, ...changes, name: null };
}

export function setEntryApp(entry: WorkspaceEntry, appPath: string): WorkspaceEntry {
  return editEntry(entry, { app_path: blank(appPath) ? null : appPath });
}

export function entryKind(entry: Pick<WorkspaceEntry, "kind" | "target_kind">): EntryKind {
  if (entry.kind === "command") return "command";
  return entry.target_kind ?? "app";
}

export function changeEntryKind(entry: WorkspaceEntry, kind: EntryKind): WorkspaceEntry {
  if (entryKind(entry) === kind) return entry;
  if (kind === "command") return editEntry(entry, { kind: "command", app_path: null, target_kind: null, target: null });
  if (kind === "app") return editEntry(entry, { kind: "open", target_kind: null, target: null });
  return editEntry(entry, { kind: "open", target_kind: kind, target: null });
}

export function entryComplete(entry: WorkspaceEntry): boolean {
  return entryKind(entry) === "app" ? !blank(entry.app_path) : !blank(entry.target);
}

export function entryDescription(entry: WorkspaceEntry): string {
  if (entry.kind === "command" || blank(entry.app_path)) return entry.target ?? "";
  const app = baseName(entry.app_path!);
  return blank(entry.target) ? app : `${app}: ${entry.target}`;
}

export function entryName(entry: WorkspaceEntry): string {
  if (!blank(entry.label)) return entry.label!;
  if (!blank(entry.name)) return entry.name!;
  return entryDescription(entry);
}

const KNOWN_APPS: Record<string, string> = {
  code: "VS Code",
  "code - insiders": "VS Code Insiders",
  msedge: "Edge",
  chrome: "Chrome",
  firefox: "Firefox",
  brave: "Brave",
  explorer: "File Explorer",
};

export function appDisplayName(path: string): string {
  const name = baseName(path).replace(/\.exe$/i, "");
  const known = KNOWN_APPS[name.toLowerCase()];
  if (known) return known;
  return name.charAt(0).toUpperCase() + name.slice(1);
}

export function entryKindLine(entry: WorkspaceEntry): string {
  switch (entryKind(entry)) {
    case "command":
      return "Command · runs in its own window";
    case "app":
      return "App";
    case "url":
      return `Website · ${entry.target ?? ""}`;
    case "folder":
      return `Folder · ${entry.target ?? ""}`;
    case "file":
      return `File · ${entry.target ?? ""}`;
  }
}

export function entryIdentity(entry: WorkspaceEntry): string {
  return [entry.kind, pathKey(entry.app_path ?? ""), pathKey(entry.target ?? "")].join("|");
}

export function mergeEntries(entries: readonly WorkspaceEntry[], added: readonly WorkspaceEntry[]): WorkspaceEntry[] {
  const out = [...entries];
  for (const e of added) {
    if (!entryComplete(e)) continue;
    const identity = entryIdentity(e);
    const present = out.some((o) => (e.item_id !== null && o.item_id === e.item_id) || entryIdentity(o) === identity);
    if (!present) out.push(e);
  }
  return out;
}

export function enabledUnique(items: readonly WorkspaceItem[]): WorkspaceItem[] {
  const seen = new Set<string>();
  return items.filter((item) => {
    if (!item.enabled || seen.has(item.id)) return false;
    seen.add(item.id);
    return true;
  });
}

export const SAME_ITEM_TWICE = "the same item is in the workspace twice";

// A web address as the back end keeps it, near enough to tell two spellings of one
// address apart from two addresses: a missing scheme is https, host in lower case.
function addressKey(target: string): string {
  const t = target.trim();
  const full = /^[a-z][a-z0-9+.-]*:/i.test(t) ? t : `https://${t}`;
  try {
    return new URL(full).href;
  } catch {
    return t;
  }
}

// The row a "same item twice" refusal is about: the later of the first two entries that
// name one item, by id or by what they open; null when the page cannot tell.
export function repeatedEntry(entries: readonly WorkspaceEntry[]): string | null {
  const seen = new Set<string>();
  for (const e of entries) {
    const target = e.target_kind === "url" && e.target !== null ? addressKey(e.target) : pathKey(e.target ?? "");
    const keys = [`${e.kind}|${pathKey(e.app_path ?? "")}|${e.target_kind ?? ""}|${target}`];
    if (e.item_id !== null) keys.push(`id|${e.item_id}`);
    if (keys.some((k) => seen.has(k))) return e.key;
    for (const k of keys) seen.add(k);
  }
  return null;
}
