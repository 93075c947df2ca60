import { beforeEach, describe, expect, it } from "vitest";
import { setTransport, type Transport } from "../../bridge/transport";
import type { LibraryItem, OpenWindow } from "../../bridge/types";
import { newEntry, type WorkspaceEntry } from "../../helpers/entries";
import { item } from "../../helpers/fixtures";
import {
  droppedEntries,
  groupByApp,
  itemIconFallback,
  itemIconPath,
  libraryCandidates,
  libraryMatches,
  statusPill,
  targetChoices,
  windowEntry,
  windowMatches,
  windowRows,
  windowRowText,
} from "./workspaceModel";

beforeEach(() => {
  const t: Transport = {
    windowLabel: () => "main",
    platform: () => "linux",
    appVersion: () => "0.2.0",
    invoke: async () => null,
    listen: async () => () => {},
  };
  setTransport(t);
});

function win(fields: Partial<OpenWindow> & { target?: string | null; kind?: "folder" | "file" | "url" | null; app?: string | null }): OpenWindow {
  const { target = null, kind = null, app = "/usr/bin/firefox", ...rest } = fields;
  return {
    app_id: "firefox",
    app_path: "/usr/bin/firefox",
    app_name: "Firefox",
    title: "A window",
    detected: target ? { kind: kind ?? "url", value: target, confidence: "exact" } : null,
    draft: { item_id: null, kind: "open", app_path: app, target_kind: target ? kind ?? "url" : null, target, label: null, enabled: true },
    ...rest,
  };
}

const entry = (f: Partial<WorkspaceEntry>): WorkspaceEntry => ({ ...newEntry(), ...f });

describe("the rows of the open-windows tab", () => {
  it("lists two windows that add the same entry once, in the answer's order, and marks what is in the workspace", () => {
    const windows = [
      win({ title: "Docs", target: "https://docs.example.com" }),
      win({ title: "Docs again", target: "https://docs.example.com" }),
      win({ app_id: "code", app_path: "/usr/bin/code", app_name: "VS Code", title: "src", kind: "folder", target: "/home/me/src", app: "/usr/bin/code" }),
    ];
    const targets = windows.map((w) => w.draft.target ?? "");
    const present = [entry({ app_path: "/usr/bin/code", target_kind: "folder", target: "/home/me/src/" })];
    const rows = windowRows(windows, targets, present);
    expect(rows.map((r) => [r.index, r.added])).toEqual([
      [0, false],
      [2, true],
    ]);
  });

  it("builds the entry from the edited target; an emptied target starts the app alone", () => {
    const w = win({ target: "https://docs.example.com" });
    expect(windowEntry(w, "  https://other.example.com ")).toMatchObject({
      item_id: null,
      kind: "open",
      app_path: "/usr/bin/firefox",
      target_kind: "url",
      target: "https://other.example.com",
    });
    expect(windowEntry(w, "  ")).toMatchObject({ target_kind: null, target: null, app_path: "/usr/bin/firefox" });
    // A draft without a target kind takes the detected one.
    const guessed = { ...w, draft: { ...w.draft, target_kind: null } };
    expect(windowEntry(guessed, "https://x.org").target_kind).toBe("url");
  });

  const texts: [string, OpenWindow, string, { verb: string; what: string; suffix: string }][] = [
    ["a web address in a browser", win({ target: "x" }), "HTTPS://www.Example.com/path/", { verb: "Open", what: "Example.com/path", suffix: " in Firefox" }],
    ["a plain web address", win({ target: "x" }), "http://example.com", { verb: "Open", what: "example.com", suffix: " in Firefox" }],
    ["a web address without an app", win({ target: "x", app: null }), "https://example.com", { verb: "Open", what: "example.com", suffix: "" }],
    ["a folder in an editor", win({ target: "x", kind: "folder" }), "/home/me/project/", { verb: "Reopen folder", what: "project", suffix: "" }],
    ["a folder of the file manager", win({ target: "x", kind: "folder", app: null }), "/home/me/Downloads", { verb: "Open folder", what: "Downloads", suffix: "" }],
    ["the root folder", win({ target: "x", kind: "folder", app: null }), "/", { verb: "Open folder", what: "/", suffix: "" }],
    ["no target", win({}), "", { verb: "Start", what: "Firefox", suffix: "" }],
  ];
  it.each(texts)("reads %s", (_, w, target, expected) => {
    expect(windowRowText(w, target)).toEqual(expected);
  });

  it("offers the detection's values to choose from, with an edited text first", () => {
    const w = win({ target: "/a", kind: "folder" });
    w.detected = { kind: "folder", value: "/a", confidence: "guess", alternatives: ["/b", "/a"] };
    expect(targetChoices(w, "/a")).toEqual(["/a", "/b"]);
    expect(targetChoices(w, "/c")).toEqual(["/c", "/a", "/b"]);
    w.detected = { kind: "folder", value: "/a", confidence: "exact" };
    expect(targetChoices(w, "/zzz")).toEqual(["/a"]);
  });

  it("searches the app name, title and target text, and groups by app in order of first appearance", () => {
    const windows = [
      win({ title: "Budget", target: "https://sheets.example.com" }),
      win({ app_id: "gimp", app_path: "/usr/bin/gimp", app_name: "GIMP", title: "Untitled", app: "/usr/bin/gimp" }),
      win({ title: "Mail", target: "https://mail.example.com" }),
    ];
    const targets = windows.map((w) => w.draft.target ?? "");
    const rows = windowRows(windows, targets, []);
    expect(rows.filter((r) => windowMatches(r, targets[r.index], "  SHEETS ")).map((r) => r.index)).toEqual([0]);
    expect(rows.filter((r) => windowMatches(r, targets[r.index], "gimp")).map((r) => r.index)).toEqual([1]);
    expect(groupByApp(rows).map((g) => [g.appName, g.rows.map((r) => r.index)])).toEqual([
      ["Firefox", [0, 2]],
      ["GIMP", [1]],
    ]);
  });
});

describe("the library tab", () => {
  const lib = (id: string, fields: Partial<LibraryItem> = {}): LibraryItem => {
    const { read_only: _r, enabled: _e, sort_order: _s, ...rest } = item(id, fields);
    return rest;
  };

  it("offers what the workspace does not hold yet, searched by name and target", () => {
    const library = [lib("a", { name: "Notes", target: "/home/me/notes" }), lib("b", { name: "Site", target: "https://x.org" })];
    const candidates = libraryCandidates(library, [entry({ item_id: "a" })]);
    expect(candidates.map((i) => i.id)).toEqual(["b"]);
    expect(libraryMatches(library[0], "ME/NOTES")).toBe(true);
    expect(libraryMatches(library[1], "notes")).toBe(false);
    expect(libraryMatches(library[1], "  ")).toBe(true);
  });
});

describe("entries", () => {
  it("takes dropped folders and files and skips what is not a path", () => {
    expect(droppedEntries(["/home/me/notes", "relative/path", "/home/me/plan.md", ""]).map((e) => [e.target_kind, e.target])).toEqual([
      ["folder", "/home/me/notes"],
      ["file", "/home/me/plan.md"],
    ]);
  });

  const icons: [string, Partial<WorkspaceEntry>, string | null, string][] = [
    ["an app", { app_path: "/usr/bin/gimp" }, "/usr/bin/gimp", "app"],
    ["a folder in an app", { app_path: "/usr/bin/code", target_kind: "folder", target: "/src" }, "/usr/bin/code", "folder"],
    ["a file by itself", { target_kind: "file", target: "/a/b.pdf" }, "/a/b.pdf", "file"],
    ["a folder by itself", { target_kind: "folder", target: "/a" }, null, "folder"],
    ["a web address", { target_kind: "url", target: "x.org" }, null, "globe"],
    ["a command", { kind: "command", target: "make" }, null, "terminal"],
  ];
  it.each(icons)("shows the icon of %s", (_, f, path, fallback) => {
    expect([itemIconPath(entry(f)), itemIconFallback(entry(f))]).toEqual([path, fallback]);
  });

  it("shows a pill only for open and unknown items", () => {
    expect(statusPill("open")).toEqual({ className: "status-pill open", text: "Open", title: "Open" });
    expect(statusPill("unknown")).toEqual({ className: "status-pill", text: "Can’t tell", title: "Can’t tell if this is open" });
    expect(statusPill("not_open")).toBeNull();
    expect(statusPill(undefined)).toBeNull();
  });
});
