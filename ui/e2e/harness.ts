// Runs the built page in Debian's Chromium against the real core: a velkin-test-server
// with a fresh data folder, and a browser with a fresh profile. Test infrastructure only.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../..");
export const outputDir = join(repoRoot, "test-output", "browser");
const serverPath = process.env.VELKIN_TEST_SERVER ?? join(repoRoot, "build", "velkin-test-server");
const distDir = process.env.VELKIN_DIST ?? join(repoRoot, "ui", "dist");
const chromiumPath = process.env.VELKIN_CHROMIUM ?? "/usr/bin/chromium";

export type HostTheme = "light" | "dark" | "system" | null;

export interface ScriptedWindow {
  app_id: string;
  app_path: string;
  app_name: string;
  title: string;
  detected?: { kind: "folder" | "file" | "url"; value: string; confidence: "exact" | "guess"; alternatives?: string[] } | null;
}

export class Core {
  private constructor(
    readonly dataDir: string,
    readonly url: string,
    private readonly proc: ChildProcess,
  ) {}

  // A fresh data folder, or the folder of an earlier core (a restart).
  static async start(options: { dataDir?: string } = {}): Promise<Core> {
    for (const [what, path] of [
      ["test server", serverPath],
      ["built page", join(distDir, "index.html")],
    ]) {
      if (!existsSync(path)) throw new Error(`the ${what} is missing: ${path} (script/build builds it)`);
    }
    const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), "velkin-browser-"));
    // The core and the browser read days in the same zone.
    const proc = spawn(serverPath, ["--data-dir", dataDir, "--dist", distDir, "--port", "0"], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, TZ: "UTC" },
    });
    let stderr = "";
    proc.stderr!.on("data", (d) => (stderr += String(d)));
    const port = await new Promise<number>((ok, fail) => {
      const timer = setTimeout(() => fail(new Error(`the test server did not start: ${stderr}`)), 15_000);
      proc.once("exit", (code) => fail(new Error(`the test server ended with ${code}: ${stderr}`)));
      createInterface({ input: proc.stdout! }).on("line", (line) => {
        const m = /^listening (\d+)$/.exec(line);
        if (m) {
          clearTimeout(timer);
          ok(Number(m[1]));
        }
      });
    });
    return new Core(dataDir, `http://127.0.0.1:${port}`, proc);
  }

  // Marks the daily review as shown on that day (the core's, in UTC), so it does not cover
  // the page in tests about something else.
  async reviewShownOn(day: string = new Date().toISOString().slice(0, 10)): Promise<void> {
    await this.invoke("settings_set", { key: "review.last_shown_date", value: day });
  }

  private async post(path: string, body: unknown): Promise<unknown> {
    const r = await fetch(this.url + path, { method: "POST", body: JSON.stringify(body) });
    const value = await r.json();
    if (!r.ok) throw new Error(`${path}: ${JSON.stringify(value)}`);
    return value;
  }

  // A command as the main window's page would send it; answers the value or throws the error.
  async invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
    const reply = (await this.post("/__bridge/invoke?window=main", args ? { invoke: command, args } : { invoke: command })) as {
      ok: boolean;
      value?: unknown;
      error?: unknown;
    };
    if (!reply.ok) throw new Error(`${command}: ${JSON.stringify(reply.error)}`);
    return reply.value;
  }

  // Many commands in one message, as the page sends them together; answers each reply envelope.
  async batch(calls: { invoke: string; args?: Record<string, unknown> }[]): Promise<unknown[]> {
    const reply = (await this.post("/__bridge/invoke?window=main", { batch: calls })) as { ok: boolean; value?: unknown[] };
    if (!reply.ok || !Array.isArray(reply.value)) throw new Error(`batch: ${JSON.stringify(reply)}`);
    return reply.value;
  }

  query(sql: string): Promise<unknown[][]> {
    return this.post("/__test/query", { sql }) as Promise<unknown[][]>;
  }

  // The stored JSON value of a setting, parsed; undefined when the key has no row.
  async storedSetting(key: string): Promise<unknown> {
    const rows = await this.query(`SELECT value FROM setting WHERE key = '${key.replace(/'/g, "''")}'`);
    return rows.length ? JSON.parse(String(rows[0][0])) : undefined;
  }

  // The answer of the next save dialog (null: cancelled).
  async scriptDialog(path: string | null): Promise<void> {
    await this.post("/__test/dialog", { path });
  }

  // What the scripted desktop lists as its open windows.
  async scriptWindows(windows: ScriptedWindow[]): Promise<void> {
    await this.post("/__test/windows", windows);
  }

  // The scripted application entries (their paths must name existing programs) and icons.
  async scriptApps(entries: { name: string; path: string }[], icons: { path: string; rgba: number[] }[] = []): Promise<void> {
    await this.post("/__test/apps", { entries, icons });
  }

  // The answer of the next file or folder picker (null: cancelled).
  async queuePicker(paths: string[] | null): Promise<void> {
    await this.post("/__test/open-dialog", { paths });
  }

  // The pickers the page asked for so far, with their options.
  pickerRequests(): Promise<{ directory: boolean; multiple: boolean; filters: unknown[] }[]> {
    return this.post("/__test/open-dialog-requests", {}) as Promise<{ directory: boolean; multiple: boolean; filters: unknown[] }[]>;
  }

  // A native file drag event at a point of the main window, in physical pixels.
  async fileDrop(type: "enter" | "over" | "drop" | "leave", paths: string[], at?: { x: number; y: number }): Promise<void> {
    await this.post("/__test/file-drop", at ? { type, paths, x: at.x, y: at.y } : { type, paths });
  }

  // Fixes the core's clock (epoch ms).
  async setClock(ms: number): Promise<void> {
    await this.post("/__test/clock", { ms });
  }

  async setWindowVisible(label: string, visible: boolean): Promise<void> {
    await this.post("/__test/visible", { label, visible });
  }

  // A tray menu item chosen ("current", "toggle", "stop", "open", "quit").
  async tray(id: string): Promise<void> {
    await this.post("/__test/tray", { id });
  }

  window(label: string): Promise<{ visible: boolean; x: number; y: number; width: number; height: number }> {
    return this.post("/__test/window", { label }) as Promise<{ visible: boolean; x: number; y: number; width: number; height: number }>;
  }

  // The host services the pages were granted, in order.
  shellCalls(): Promise<{ window: string; name: string }[]> {
    return this.post("/__test/shell-calls", {}) as Promise<{ window: string; name: string }[]>;
  }

  // How long the desktop has been idle (null: it cannot tell).
  async idle(ms: number | null): Promise<void> {
    await this.post("/__test/idle", { ms });
  }

  // The window in front as the tracker sees it (null: none).
  async foreground(window: { app_id: string; app_name: string; title: string } | null): Promise<void> {
    await this.post("/__test/foreground", window ?? {});
  }

  // Time at the desk: the clock moves on a second at a time, the tracker sampling each.
  async advance(ms: number): Promise<void> {
    await this.post("/__test/advance", { ms });
  }

  // An update downloaded and announced to the main window (installing it fails).
  async updateReady(version: string): Promise<void> {
    await this.post("/__test/update-ready", { version });
  }

  // Resolves with the exit code once the server ended by itself.
  exited(ms = 10_000): Promise<number | null> {
    if (this.proc.exitCode !== null) return Promise.resolve(this.proc.exitCode);
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error("the test server did not end")), ms);
      this.proc.once("exit", (code) => {
        clearTimeout(timer);
        ok(code);
      });
    });
  }

  theme(): Promise<HostTheme> {
    return this.post("/__test/theme", {}) as Promise<HostTheme>;
  }

  async stop(options: { keepData?: boolean } = {}): Promise<void> {
    if (this.proc.exitCode === null) {
      const ended = new Promise((ok) => this.proc.once("exit", ok));
      await this.post("/__test/quit", {}).catch(() => undefined);
      const timer = setTimeout(() => this.proc.kill("SIGKILL"), 5_000);
      await ended;
      clearTimeout(timer);
    }
    if (!options.keepData) rmSync(this.dataDir, { recursive: true, force: true });
  }
}

export class Browser {
  readonly errors: string[] = [];
  readonly commands: string[] = [];

  private constructor(
    private readonly profile: string,
    readonly context: BrowserContext,
    readonly page: Page,
  ) {
    this.watchPage(page);
  }

  // Watches a further window's page (the focus bar) as the first one is watched.
  watchPage(page: Page) {
    // Every command the page sends over its bridge, by name.
    page.on("request", (r) => {
      if (!r.url().includes("/__bridge/invoke")) return;
      try {
        // A batch carries many calls; each counts as sent.
        const m = JSON.parse(r.postData() ?? "{}") as { invoke?: unknown; batch?: { invoke?: unknown }[] };
        for (const c of m.batch ?? [m]) this.commands.push(String(c.invoke));
      } catch {
        this.commands.push("(unreadable)");
      }
    });
    page.on("pageerror", (e) => this.errors.push(String(e)));
    page.on("console", (m) => {
      if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) this.errors.push(m.text());
    });
    // The page asks for nothing it does not have, a page icon included.
    page.on("response", (r) => {
      if (r.status() >= 400) this.errors.push(`${r.status()} ${r.url()}`);
    });
  }

  // The commands the page has sent so far, as it sent them (the request events above can
  // come later than the call).
  sent(page: Page = this.page): Promise<string[]> {
    return page.evaluate(() => [...((window as unknown as { __velkinSent?: string[] }).__velkinSent ?? [])]);
  }

  // Until the page has the answer to every call it made.
  quiet(page: Page = this.page): Promise<void> {
    return quiet(page);
  }

  static async start(viewport = { width: 1100, height: 820 }): Promise<Browser> {
    if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing (script/bootstrap installs chromium)`);
    const profile = mkdtempSync(join(tmpdir(), "velkin-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      args: [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
      viewport,
      timezoneId: "UTC",
      colorScheme: "light",
      reducedMotion: "reduce",
    });
    // Scrolls and resizes, for the report of a failed test: what moved under it.
    await context.addInitScript(() => {
      const trace: string[] = [];
      (window as unknown as { __velkinTrace: string[] }).__velkinTrace = trace;
      const note = (text: string) => {
        trace.push(`${performance.now().toFixed(0)} ms ${text}`);
        if (trace.length > 40) trace.shift();
      };
      const name = (t: EventTarget | null) =>
        t instanceof Element ? `${t.tagName.toLowerCase()}${t.className && typeof t.className === "string" ? "." + t.className.trim().replace(/\s+/g, ".") : ""}` : "document";
      document.addEventListener("scroll", (e) => note(`scroll ${name(e.target)}`), true);
      window.addEventListener("resize", () => note(`resize ${innerWidth}x${innerHeight}`));
    });
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(10_000);
    return new Browser(profile, context, page);
  }

  // Shows the page in the scheme the host's window theme gives it, as the desktop web
  // view does; "system" follows the desktop, which is light here.
  async followTheme(theme: HostTheme, desktop: "light" | "dark" = "light"): Promise<void> {
    const colorScheme = theme === "light" || theme === "dark" ? theme : desktop;
    for (const page of this.context.pages()) await page.emulateMedia({ colorScheme });
  }

  async screenshot(name: string, page: Page = this.page): Promise<string> {
    const path = this.screenshotPath(name);
    await page.screenshot({ path, fullPage: true, animations: "disabled" });
    return path;
  }

  // Where a screenshot of that name goes (for screenshots of one element).
  screenshotPath(name: string): string {
    mkdirSync(outputDir, { recursive: true });
    return join(outputDir, `${name.replace(/[^A-Za-z0-9._-]+/g, "-")}.png`);
  }

  async close(): Promise<void> {
    await this.context.close().catch(() => undefined);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Until the page has the answer to every call it made.
export async function quiet(page: Page): Promise<void> {
  await page.waitForFunction(() => (window as unknown as { __velkinPendingCalls?: () => number }).__velkinPendingCalls?.() === 0);
}

// Until the page has handled what came before and drawn a frame: what an input caused
// is on screen, or was never going to be.
export async function settled(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((ok) => {
        const c = new MessageChannel();
        c.port1.onmessage = () => requestAnimationFrame(() => ok());
        c.port2.postMessage(null);
      }),
  );
}

// A keyboard drag, step by step, each step waiting for the state it leads to: picked up
// (the floating preview shows), over a target (the drag's live announcement names it),
// let go (no card is dragged any more).
export async function pickUp(page: Page): Promise<void> {
  // A drop while the page still saves or reloads a plan is ignored: start once it has every answer.
  await quiet(page);
  await page.keyboard.press("Space");
  await page.locator(".drag-preview").waitFor();
}

export async function moveOver(page: Page, key: string, target: string): Promise<void> {
  await page.keyboard.press(key);
  await overArea(page, target);
}

// Until the running drag is over that target, as its live announcement says.
export async function overArea(page: Page, target: string): Promise<void> {
  await eventually(`the drag is over ${target}`, async () =>
    (await page.locator('[id^="DndLiveRegion"]').allTextContents()).some((t) => t.endsWith(`droppable area ${target}.`)),
  );
}

export async function letGo(page: Page, key = "Space"): Promise<void> {
  await page.keyboard.press(key);
  await page.locator(".task-card.dragging").waitFor({ state: "detached" });
  await page.locator(".drag-preview:not(.drag-settling)").waitFor({ state: "detached" });
}

// For a moment after a drag ends the drag's pointer sensor stops every click (the one the
// release makes), until a timer of its own; on a busy machine a click made next fell into it
// and was lost. A click that reaches the body says it is over.
export async function clicksReachThePage(page: Page): Promise<void> {
  await eventually("clicks reach the page again after the drag", () =>
    page.evaluate(() => {
      let reached = false;
      const note = () => (reached = true);
      document.body.addEventListener("click", note);
      document.body.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      document.body.removeEventListener("click", note);
      return reached;
    }),
  );
}

// Polls until check() answers true, for at most `ms`.
export async function eventually(what: string, check: () => Promise<boolean>, ms = 5_000): Promise<void> {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Ends a test: a screenshot of every open page when it failed, then the browser and the
// core go. The caller then expects `browser.errors` to be empty, so that a script error
// in the page fails the test that caused it.
// A fresh core and a browser of the main window's usual size, both with their clocks fixed at `now`.
export async function startAt(now: number): Promise<{ core: Core; browser: Browser }> {
  const core = await Core.start();
  await core.setClock(now);
  const browser = await Browser.start({ width: 1440, height: 900 });
  await browser.page.clock.setFixedTime(new Date(now));
  return { core, browser };
}

export async function endTest(
  ctx: { task: { name: string; result?: { state?: string } } },
  browser: Browser,
  core: Core,
): Promise<void> {
  if (ctx.task.result?.state === "fail") {
    const pages = browser.context.pages();
    for (const [i, page] of pages.entries()) {
      const name = pages.length > 1 ? `FAILED ${ctx.task.name} ${i}` : `FAILED ${ctx.task.name}`;
      const trace = await page.evaluate(() => (window as unknown as { __velkinTrace?: string[] }).__velkinTrace ?? []).catch(() => []);
      if (trace.length > 0) console.error(`last scrolls and resizes:\n  ${trace.join("\n  ")}`);
      const shot = await browser.screenshot(name, page).catch(() => null);
      if (shot) console.error(`screenshot of the failure: ${shot}`);
    }
  }
  await browser.close();
  await core.stop();
}
