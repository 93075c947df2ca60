// The shell's own services the main window uses: the file and folder picker, and the
// native file drag-and-drop events.

import { getTransport, type Unlisten } from "./transport";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  title?: string;  // the picker window's title; none: the host's own
}

// The chosen paths; an empty list when the picker was cancelled.
export async function openDialog(options: OpenDialogOptions): Promise<string[]> {
  const t = getTransport();
  if (!t.shell) throw "no desktop host to choose files";
  const answer = await t.shell("dialog_open", {
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    filters: options.filters ?? [],
    ...(options.title ? { title: options.title } : {}),
  });
  if (answer === null || answer === undefined) return [];
  const list = Array.isArray(answer) ? answer : [answer];
  return list.filter((p): p is string => typeof p === "string" && p !== "");
}

export type FileDropKind = "enter" | "over" | "drop" | "leave";

// Positions are physical pixels of the window's content.
export interface FileDropEvent {
  type: FileDropKind;
  paths: string[];
  position: { x: number; y: number } | null;
}

export const FILE_DROP_EVENT = "shell://file-drop";

export function onFileDrop(handler: (e: FileDropEvent) => void): Promise<Unlisten> {
  return getTransport().listen(FILE_DROP_EVENT, (p) => {
    const e = p as Partial<FileDropEvent> | null;
    if (!e || typeof e !== "object" || typeof e.type !== "string") return;
    handler({
      type: e.type as FileDropKind,
      paths: Array.isArray(e.paths) ? e.paths.filter((x): x is string => typeof x === "string") : [],
      position:
        e.position && typeof e.position.x === "number" && typeof e.position.y === "number"
          ? { x: e.position.x, y: e.position.y }
          : null,
    });
  });
}
