import { afterEach, describe, expect, it } from "vitest";
import { FILE_DROP_EVENT, onFileDrop, openDialog, type FileDropEvent } from "./shell";
import { setTransport, WebKitTransport } from "./transport";

function fakeWindow() {
  (globalThis as { window?: unknown }).window = {};
  return globalThis.window as Window;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("the shell's picker and file drops", () => {
  it("asks the picker as a shell call and reads its answer as a list of paths", async () => {
    fakeWindow();
    const sent: unknown[] = [];
    const answers: unknown[] = [
      { ok: true, value: ["/home/me/a", "/home/me/b"] },
      { ok: true, value: null },
      { ok: true, value: "/usr/bin/gimp" },
      { ok: false, error: "dialog_open not allowed on window focusbar" },
    ];
    setTransport(
      new WebKitTransport(
        { label: "main", platform: "linux", version: "0.2.0" },
        { postMessage: async (m: string) => (sent.push(JSON.parse(m)), JSON.stringify(answers.shift())) },
      ),
    );
    expect(await openDialog({ directory: true, multiple: true })).toEqual(["/home/me/a", "/home/me/b"]);
    expect(await openDialog({})).toEqual([]);
    expect(await openDialog({ filters: [{ name: "Programs", extensions: ["exe"] }], title: "Choose an app" })).toEqual([
      "/usr/bin/gimp",
    ]);
    await expect(openDialog({})).rejects.toBe("dialog_open not allowed on window focusbar");
    expect(sent[0]).toEqual({ shell: "dialog_open", args: { directory: true, multiple: true, filters: [] } });
    expect(sent[2]).toEqual({
      shell: "dialog_open",
      args: { directory: false, multiple: false, filters: [{ name: "Programs", extensions: ["exe"] }], title: "Choose an app" },
    });
  });

  it("hands on drop events with their paths and position, and ignores malformed ones", async () => {
    const w = fakeWindow();
    setTransport(new WebKitTransport({ label: "main", platform: "linux", version: "0.2.0" }, { postMessage: async () => null }));
    const got: FileDropEvent[] = [];
    const release = await onFileDrop((e) => got.push(e));
    w.__velkinEvent?.(FILE_DROP_EVENT, JSON.stringify({ type: "drop", paths: ["/a", 3], position: { x: 10, y: 20 } }));
    w.__velkinEvent?.(FILE_DROP_EVENT, JSON.stringify({ type: "leave", paths: [], position: null }));
    w.__velkinEvent?.(FILE_DROP_EVENT, JSON.stringify({ paths: ["/b"] }));
    release();
    w.__velkinEvent?.(FILE_DROP_EVENT, JSON.stringify({ type: "drop", paths: ["/c"], position: null }));
    expect(got).toEqual([
      { type: "drop", paths: ["/a"], position: { x: 10, y: 20 } },
      { type: "leave", paths: [], position: null },
    ]);
  });
});
