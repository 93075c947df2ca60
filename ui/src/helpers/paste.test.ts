import { describe, expect, it } from "vitest";
import { parsePastedTarget } from "./paste";

type Want = [kind: "folder" | "file" | "url", target: string] | null;

const common: [string, Want][] = [
  ["C:\\", ["folder", "C:\\"]], // a bare drive root
  ["C:", ["folder", "C:"]],
  ["c:/", ["folder", "c:/"]],
  ["C:\\notes\\plan.md", ["file", "C:\\notes\\plan.md"]],
  ["D:/Work/report.final2", ["file", "D:/Work/report.final2"]],
  ["C:\\Code\\my.app-config", ["folder", "C:\\Code\\my.app-config"]], // a dot, then a hyphenated word
  ["C:\\Code\\archive.toolongext", ["folder", "C:\\Code\\archive.toolongext"]],
  ['  "C:\\Program Files\\Tool"  ', ["folder", "C:\\Program Files\\Tool"]], // quotes removed
  ['" C:\\Data\\x.csv "', ["file", "C:\\Data\\x.csv"]],
  ["\\\\server\\share", ["folder", "\\\\server\\share"]],
  ["\\\\server\\share\\notes.txt", ["file", "\\\\server\\share\\notes.txt"]],
  ["\\\\\\bad", null],
  ["C:relative", null],
  ["https://example.com/a b", null], // a blank inside an address
  ["https://example.com/path?q=1#top", ["url", "https://example.com/path?q=1#top"]],
  ["HTTP://Example.com", ["url", "HTTP://Example.com"]],
  ["example.com/docs?page=2", ["url", "example.com/docs?page=2"]], // kept as typed, no scheme added
  ["sub.example.co.uk:8080/x", ["url", "sub.example.co.uk:8080/x"]],
  ["localhost:3000", ["url", "localhost:3000"]],
  ["localhost", ["url", "localhost"]],
  ["my-site.dev#intro", ["url", "my-site.dev#intro"]],
  ["example.c", null], // the last label needs two letters
  ["192.168.0.1", null], // the last label must be letters
  ["ftp://example.com", null],
  ["plan", null], // a single word without a dot
  ["", null],
  ['""', null],
  ["   ", null],
];

describe("parsePastedTarget on Windows", () => {
  it.each([
    ...common,
    ["/home/me/plan.md", null], // no POSIX paths on Windows
  ] as [string, Want][])("%j gives %j", (text, want) => {
    const entry = parsePastedTarget(text, "windows");
    expect(entry && [entry.target_kind, entry.target]).toEqual(want);
    if (entry) {
      expect(entry).toMatchObject({ kind: "open", item_id: null, app_path: null, enabled: true, read_only: false });
      expect(entry.key).toMatch(/^draft-\d+$/);
    }
  });
});

describe("parsePastedTarget on Linux", () => {
  it.each([
    ...common,
    ["/", ["folder", "/"]],
    ["/home/me/projects/site", ["folder", "/home/me/projects/site"]],
    ["/home/me/projects/site/", ["folder", "/home/me/projects/site/"]],
    ["/home/me/notes/plan.md", ["file", "/home/me/notes/plan.md"]],
    ['"/home/me/My Files/budget.ods"', ["file", "/home/me/My Files/budget.ods"]],
    ["/etc/app.d", ["file", "/etc/app.d"]],
    ["/opt/tool-v2.x-beta", ["folder", "/opt/tool-v2.x-beta"]],
    ["~/notes", null], // only absolute paths
    ["home/me", null],
  ] as [string, Want][])("%j gives %j", (text, want) => {
    const entry = parsePastedTarget(text, "linux");
    expect(entry && [entry.target_kind, entry.target]).toEqual(want);
  });

  it("gives every parsed entry its own draft key", () => {
    const a = parsePastedTarget("/a", "linux");
    const b = parsePastedTarget("/a", "linux");
    expect(a?.key).not.toBe(b?.key);
  });
});
