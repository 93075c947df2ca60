import { beforeEach, describe, expect, it } from "vitest";
import { setTransport, type Transport } from "../bridge/transport";
import {
  appDisplayName,
  repeatedEntry,
  changeEntryKind,
  editEntry,
  enabledUnique,
  entriesChanged,
  entryComplete,
  entryDescription,
  entryFromItem,
  entryFromLibrary,
  entryIdentity,
  entryInput,
  entryKind,
  entryKindLine,
  entryName,
  ENTRY_KINDS,
  mergeEntries,
  newEntry,
  setEntryApp,
  type WorkspaceEntry,
} from "./entries";
import { item } from "./fixtures";

function onPlatform(platform: string) {
  const t: Transport = {
    windowLabel: () => "main",
    platform: () => platform,
    appVersion: () => "0.2.0",
    invoke: async () => null,
    listen: async () => () => {},
  };
  setTransport(t);
}

const entry = (fields: Partial<WorkspaceEntry>): WorkspaceEntry => ({ ...newEntry(), ...fields });

beforeEach(() => onPlatform("windows"));

describe("entries from items", () => {
  it("keys a project's item apart from the task's own copy of the same item", () => {
    const own = entryFromItem(item("i1"));
    const shared = entryFromItem(item("i1", { read_only: true }));
    expect(own.key).toBe("i1");
    expect(shared.key).toBe("project:i1");
    expect(own).toMatchObject({ item_id: "i1", name: "i1", used_in: 1, target: "/work/i1", read_only: false });
  });

  it("takes a library item as a new enabled use with a draft key", () => {
    const { read_only: _r, enabled: _e, sort_order: _s, ...lib } = item("i9", { used_in: 2 });
    const e = entryFromLibrary(lib);
    expect(e.key).toMatch(/^draft-\d+$/);
    expect(e).toMatchObject({ item_id: "i9", used_in: 3, enabled: true, read_only: false, name: "i9" });
  });

  it("numbers draft keys upwards and starts blank entries as enabled open entries", () => {
    const a = newEntry();
    const b = newEntry();
    expect(Number(b.key.slice(6))).toBe(Number(a.key.slice(6)) + 1);
    expect(a).toMatchObject({ kind: "open", item_id: null, name: null, used_in: 0, app_path: null, target_kind: null, target: null, label: null, enabled: true });
  });

  it("sends exactly the input fields in their order", () => {
    const input = entryInput(entryFromItem(item("i1", { label: "L" })));
    expect(Object.keys(input)).toEqual(["item_id", "kind", "app_path", "target_kind", "target", "label", "enabled"]);
  });

  it("notices any change against the saved items, order included", () => {
    const saved = [item("a"), item("b")];
    const entries = saved.map(entryFromItem);
    expect(entriesChanged(entries, saved)).toBe(false);
    expect(entriesChanged([entries[1], entries[0]], saved)).toBe(true);
    expect(entriesChanged([entries[0], { ...entries[1], enabled: false }], saved)).toBe(true);
    expect(entriesChanged([entries[0], { ...entries[1], name: "other" }], saved)).toBe(false);
    expect(entriesChanged(entries.slice(1), saved)).toBe(true);
  });
});

describe("editing", () => {
  it("clears the back end's name on every edit", () => {
    const e = entryFromItem(item("i1", { name: "Docs" }));
    expect(editEntry(e, { label: "Mine" })).toMatchObject({ label: "Mine", name: null });
    expect(setEntryApp(e, "  ").app_path).toBeNull();
    expect(setEntryApp(e, "C:\\Tools\\code.exe").app_path).toBe("C:\\Tools\\code.exe");
  });

  it.each([
    [{ kind: "command" as const, target_kind: "url" as const }, "command"],
    [{ kind: "open" as const, target_kind: "file" as const }, "file"],
    [{ kind: "open" as const, target_kind: null }, "app"],
  ])("entryKind(%j) is %s", (fields, kind) => {
    expect(entryKind(fields)).toBe(kind);
  });

  const start = entry({ app_path: "C:\\code.exe", target_kind: "folder", target: "C:\\src", name: "src" });
  it.each([
    ["folder", start],
    ["command", { ...start, kind: "command", app_path: null, target_kind: null, target: null, name: null }],
    ["app", { ...start, target_kind: null, target: null, name: null }],
    ["url", { ...start, target_kind: "url", target: null, name: null }],
    ["file", { ...start, target_kind: "file", target: null, name: null }],
  ] as const)("changing to %s", (kind, want) => {
    expect(changeEntryKind(start, kind)).toEqual(want);
  });

  it("lists the editing kinds in their order", () => {
    expect(ENTRY_KINDS).toEqual(["app", "folder", "file", "url", "command"]);
  });

  it.each([
    [{ app_path: "C:\\a.exe" }, true],
    [{ app_path: "  " }, false],
    [{ target_kind: "url" as const, target: "x.com" }, true],
    [{ target_kind: "url" as const, app_path: "C:\\a.exe", target: " " }, false],
    [{ kind: "command" as const, target: "npm test" }, true],
    [{ kind: "command" as const, app_path: "C:\\a.exe" }, false],
  ])("entryComplete(%j) is %s", (fields, complete) => {
    expect(entryComplete(entry(fields))).toBe(complete);
  });
});

describe("texts", () => {
  it.each([
    [{ kind: "command" as const, target: "npm run dev" }, "npm run dev"],
    [{ target_kind: "url" as const, target: "example.com" }, "example.com"],
    [{ app_path: "C:\\Tools\\Code.exe" }, "Code.exe"],
    [{ app_path: "C:\\Tools\\Code.exe", target_kind: "folder" as const, target: "C:\\src" }, "Code.exe: C:\\src"],
    [{}, ""],
  ])("entryDescription(%j) is %j", (fields, text) => {
    expect(entryDescription(entry(fields))).toBe(text);
  });

  it("names an entry by its label, else the back end's name, else its description", () => {
    expect(entryName(entry({ label: "Mine", name: "Docs", target: "x" }))).toBe("Mine");
    expect(entryName(entry({ label: " ", name: "Docs", target: "x" }))).toBe("Docs");
    expect(entryName(entry({ target: "C:\\x" }))).toBe("C:\\x");
  });

  it.each([
    ["C:\\Program Files\\Microsoft VS Code\\Code.exe", "VS Code"],
    ["C:\\x\\Code - Insiders.exe", "VS Code Insiders"],
    ["C:\\x\\msedge.EXE", "Edge"],
    ["C:\\x\\chrome.exe", "Chrome"],
    ["C:\\x\\FIREFOX.exe", "Firefox"],
    ["C:\\x\\brave.exe", "Brave"],
    ["C:\\Windows\\explorer.exe", "File Explorer"],
    ["C:\\x\\obsidian.exe", "Obsidian"],
    ["C:\\x\\notepad++.exe", "Notepad++"],
    ["C:\\x\\tool.exe.exe", "Tool.exe"],
    ["/usr/bin/code", "VS Code"],
    ["/usr/bin/gimp", "Gimp"],
  ])("appDisplayName(%j) is %s", (path, name) => {
    expect(appDisplayName(path)).toBe(name);
  });

  it.each([
    [{ kind: "command" as const, target: "make" }, "Command · runs in its own window"],
    [{ app_path: "C:\\a.exe" }, "App"],
    [{ target_kind: "url" as const, target: "x.com" }, "Website · x.com"],
    [{ target_kind: "folder" as const, target: "C:\\src" }, "Folder · C:\\src"],
    [{ target_kind: "file" as const, target: "C:\\a.md" }, "File · C:\\a.md"],
  ])("entryKindLine(%j) is %s", (fields, text) => {
    expect(entryKindLine(entry(fields))).toBe(text);
  });
});

describe("merging", () => {
  it("appends only complete entries that are not already there", () => {
    const have = [
      entry({ item_id: "i1", target_kind: "folder", target: "C:\\Src" }),
      entry({ app_path: "C:\\Tools\\Code.exe" }),
    ];
    const merged = mergeEntries(have, [
      entry({ target_kind: "folder", target: "c:/src/" }), // the same folder on Windows
      entry({ item_id: "i1", target_kind: "file", target: "C:\\other.md" }), // the same item
      entry({ app_path: "c:\\tools\\code.exe" }), // the same app
      entry({ target_kind: "url" }), // incomplete
      entry({ target_kind: "file", target: "C:\\new.md" }),
      entry({ target_kind: "file", target: "C:\\NEW.md" }), // same as the one just added
    ]);
    expect(merged.map((e) => e.target ?? e.app_path)).toEqual(["C:\\Src", "C:\\Tools\\Code.exe", "C:\\new.md"]);
  });

  it("compares by letter case on Linux", () => {
    onPlatform("linux");
    const have = [entry({ target_kind: "folder", target: "/home/me/Src" })];
    const merged = mergeEntries(have, [
      entry({ target_kind: "folder", target: "/home/me/Src/" }),
      entry({ target_kind: "folder", target: "/home/me/src" }),
    ]);
    expect(merged.map((e) => e.target)).toEqual(["/home/me/Src", "/home/me/src"]);
    expect(entryIdentity(entry({ app_path: "/usr/bin/Code", target: "/a/" }))).toBe("open|/usr/bin/Code|/a");
  });

  it("keeps the enabled items, the first of each id", () => {
    const items = [item("a"), item("b", { enabled: false }), item("a", { read_only: true }), item("c")];
    expect(enabledUnique(items).map((i) => [i.id, i.read_only])).toEqual([
      ["a", false],
      ["c", false],
    ]);
  });
});

describe("repeatedEntry", () => {
  const url = (key: string, target: string, item_id: string | null = null) => ({
    ...newEntry(),
    key,
    item_id,
    target_kind: "url" as const,
    target,
  });
  it.each([
    ["two spellings of one address", [url("a", "example.org"), url("b", "https://example.org/")], "b"],
    ["a host in capitals", [url("a", "https://Example.org/docs"), url("b", "https://example.org/docs")], "b"],
    ["one item twice by id", [url("a", "https://a.test/", "I1"), url("b", "https://b.test/", "I1")], "b"],
    ["two different addresses", [url("a", "example.org"), url("b", "example.com")], null],
    ["the first pair wins", [url("a", "x.test"), url("b", "y.test"), url("c", "x.test"), url("d", "y.test")], "c"],
  ])("%s", (_what, entries, expected) => {
    expect(repeatedEntry(entries)).toBe(expected);
  });

  it("tells folders by the platform's path rules", () => {
    const folder = (key: string, target: string) => ({ ...newEntry(), key, target_kind: "folder" as const, target });
    expect(repeatedEntry([folder("a", "/home/dana/notes/"), folder("b", "/home/dana/notes")])).toBe("b");
  });
});
