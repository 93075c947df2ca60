import { afterEach, describe, expect, it } from "vitest";
import { afterTurn, setTransport, together, WebKitTransport } from "./transport";

// The page side of the desktop bridge, over a scripted message handler.
function fakeWindow() {
  (globalThis as { window?: unknown }).window = {};
  return globalThis.window as Window;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("WebKitTransport", () => {
  it("sends each call as JSON text and unwraps the host's answer", async () => {
    fakeWindow();
    const sent: string[] = [];
    const answers: unknown[] = [
      { ok: true, value: { "ui.theme": "system" } },
      { ok: false, error: { code: "not_found", message: "task not found" } },
      { ok: false, error: "Command nope not found" },
      { ok: true },
    ];
    const t = new WebKitTransport(
      { label: "focusbar", platform: "linux", version: "0.2.0" },
      { postMessage: async (m: string) => (sent.push(m), JSON.stringify(answers.shift())) },
    );
    expect(t.windowLabel()).toBe("focusbar");
    expect(t.platform()).toBe("linux");
    await expect(t.invoke("settings_get")).resolves.toEqual({ "ui.theme": "system" });
    await expect(t.invoke("task_delete", { id: "x" })).rejects.toEqual({ code: "not_found", message: "task not found" });
    await expect(t.invoke("nope", {})).rejects.toBe("Command nope not found");
    await expect(t.invoke("app_open")).resolves.toBeNull();
    expect(sent.map((m) => JSON.parse(m))).toEqual([
      { invoke: "settings_get" },
      { invoke: "task_delete", args: { id: "x" } },
      { invoke: "nope", args: {} },
      { invoke: "app_open" },
    ]);
  });

  it("sends a host service as its own message, and a refusal rejects", async () => {
    fakeWindow();
    const sent: string[] = [];
    const answers: unknown[] = [
      { ok: true, value: null },
      { ok: false, error: "start_dragging not allowed on window main" },
      { ok: true, value: ["/home/dana/notes"] },
    ];
    const t = new WebKitTransport(
      { label: "focusbar", platform: "linux", version: "0.2.0" },
      { postMessage: async (m: string) => (sent.push(m), JSON.stringify(answers.shift())) },
    );
    await expect(t.shell("start_dragging")).resolves.toBeNull();
    await expect(t.shell("start_dragging")).rejects.toBe("start_dragging not allowed on window main");
    await expect(t.shell("dialog_open", { directory: true, multiple: false })).resolves.toEqual(["/home/dana/notes"]);
    expect(sent).toEqual([
      '{"shell":"start_dragging"}',
      '{"shell":"start_dragging"}',
      '{"shell":"dialog_open","args":{"directory":true,"multiple":false}}',
    ]);
  });

  it("keeps the order of an answer's members as the host wrote them", async () => {
    fakeWindow();
    const t = new WebKitTransport(
      { label: "main", platform: "linux", version: "0.2.0" },
      { postMessage: async () => '{"ok":true,"value":{"b":1,"a":2,"10":3}}' },
    );
    const v = (await t.invoke("settings_get")) as Record<string, number>;
    expect(Object.keys(v)).toEqual(["10", "b", "a"]);
    const broken = new WebKitTransport(
      { label: "main", platform: "linux", version: "0.2.0" },
      { postMessage: async () => "{not json" },
    );
    await expect(broken.invoke("settings_get")).rejects.toBe("no answer from the host");
  });

  it("delivers host events by name with the payload decoded from its JSON text", async () => {
    const w = fakeWindow();
    const t = new WebKitTransport({ label: "main", platform: "linux", version: "0.2.0" }, { postMessage: async () => null });
    const got: unknown[] = [];
    const release = await t.listen("session://state", (p) => got.push(p));
    w.__velkinEvent?.("session://state", '{"state":"running","note":"</script>"}');
    w.__velkinEvent?.("session://tick", '{"elapsed_ms":1}');
    w.__velkinEvent?.("session://state", "not json");
    release();
    w.__velkinEvent?.("session://state", '{"state":"idle"}');
    expect(got).toEqual([{ state: "running", note: "</script>" }]);
  });

  it("carries the calls made together in one message, each settled by its own answer", async () => {
    fakeWindow();
    const sent: string[] = [];
    const answers: unknown[] = [
      {
        ok: true,
        value: [
          { ok: true, value: [{ item_id: "i1" }] },
          { ok: false, error: { code: "not_found", message: "task not found" } },
          { ok: true },
        ],
      },
      { ok: true, value: [] },
      { ok: false, error: "calls are accepted only from the program's own page" },
      { ok: true, value: [{ ok: true, value: 1 }] },
    ];
    const t = new WebKitTransport(
      { label: "main", platform: "linux", version: "0.2.0" },
      { postMessage: async (m: string) => (sent.push(m), JSON.stringify(answers.shift())) },
    );
    setTransport(t);
    const three = together(() => [
      t.invoke("workspace_get", { taskId: "a" }),
      together(() => t.invoke("workspace_get", { taskId: "b" })),
      t.invoke("app_open"),
    ]);
    await expect(three[0]).resolves.toEqual([{ item_id: "i1" }]);
    await expect(three[1]).rejects.toEqual({ code: "not_found", message: "task not found" });
    await expect(three[2]).resolves.toBeNull();
    // One call alone goes as it always does; none sends nothing.
    await expect(together(() => t.invoke("tasks_list"))).resolves.toEqual([]);
    together(() => null);
    // A refusal of the whole message rejects every call; a short list rejects the rest.
    const refused = together(() => [t.invoke("x"), t.invoke("y")]);
    for (const p of refused) await expect(p).rejects.toBe("calls are accepted only from the program's own page");
    const short = together(() => [t.invoke("x"), t.invoke("y")]);
    await expect(short[0]).resolves.toBe(1);
    await expect(short[1]).rejects.toBe("no answer from the host");
    expect(sent.map((m) => JSON.parse(m))).toEqual([
      {
        batch: [
          { invoke: "workspace_get", args: { taskId: "a" } },
          { invoke: "workspace_get", args: { taskId: "b" } },
          { invoke: "app_open" },
        ],
      },
      { invoke: "tasks_list" },
      { batch: [{ invoke: "x" }, { invoke: "y" }] },
      { batch: [{ invoke: "x" }, { invoke: "y" }] },
    ]);
  });

  it("sends the calls made after the turn behind the others of that turn, each settled by its own answer", async () => {
    fakeWindow();
    const sent: string[] = [];
    const t = new WebKitTransport(
      { label: "main", platform: "linux", version: "0.2.0" },
      {
        postMessage: async (m: string) => {
          sent.push(m);
          const name = JSON.parse(m).invoke as string;
          return JSON.stringify(name === "refused" ? { ok: false, error: "no" } : { ok: true, value: name });
        },
      },
    );
    setTransport(t);
    const first = t.invoke("tasks_list");
    const late = afterTurn(() => [t.invoke("tasks_list_completed", { before: 5 }), t.invoke("refused")]);
    // Made after them in the same turn, one of them only after a few microtasks.
    const soon = t.invoke("board_week");
    const afterMicrotasks = Promise.resolve()
      .then(() => undefined)
      .then(() => t.invoke("session_current"));
    await expect(first).resolves.toBe("tasks_list");
    await expect(late[0]).resolves.toBe("tasks_list_completed");
    await expect(late[1]).rejects.toBe("no");
    await expect(soon).resolves.toBe("board_week");
    await expect(afterMicrotasks).resolves.toBe("session_current");
    expect(sent.map((m) => JSON.parse(m))).toEqual([
      { invoke: "tasks_list" },
      { invoke: "board_week" },
      { invoke: "session_current" },
      { invoke: "tasks_list_completed", args: { before: 5 } },
      { invoke: "refused" },
    ]);
  });
});
