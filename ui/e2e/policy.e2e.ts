import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Browser, Core, endTest } from "./harness";

// Another origin on loopback that would hand the page a script, as any server could.
let other: Server;
let otherOrigin: string;
let core: Core;
let browser: Browser;

beforeEach(async () => {
  other = createServer((_, res) => {
    res.writeHead(200, { "Content-Type": "text/javascript", "Access-Control-Allow-Origin": "*" });
    res.end("window.__foreignRan = true;");
  });
  await new Promise<void>((ok) => other.listen(0, "127.0.0.1", ok));
  otherOrigin = `http://127.0.0.1:${(other.address() as AddressInfo).port}`;
  core = await Core.start();
  browser = await Browser.start();
});

afterEach(async (ctx) => {
  await endTest(ctx, browser, core);
  await new Promise((ok) => other.close(ok));
  // Only the refusals the test asked for; any other error, or a refusal of the page's own
  // files, fails it.
  expect(browser.errors.filter((e) => !e.includes(otherOrigin) && !e.includes("'inline'") && !e.includes("inline script"))).toEqual([]);
});

describe("The page's content security policy", () => {
  it("runs no script of another origin or put inline into it, and connects only to its own origin", async () => {
    const { page } = browser;
    await core.reviewShownOn();
    await page.goto(core.url + "/");
    // The page and its bridge to the core work under the policy.
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "System" }).waitFor();

    const result = await page.evaluate(async (origin) => {
      const refused: string[] = [];
      document.addEventListener("securitypolicyviolation", (e) => refused.push(`${e.effectiveDirective} ${e.blockedURI}`));
      const foreign = document.createElement("script");
      foreign.src = `${origin}/payload.js`;
      const settledForeign = new Promise((ok) => {
        foreign.onload = () => ok("loaded");
        foreign.onerror = () => ok("refused");
      });
      document.head.append(foreign);
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineRan = true;";
      document.head.append(inline);
      const fetched = await fetch(`${origin}/payload.js`, { mode: "no-cors" }).then(
        () => "fetched",
        () => "refused",
      );
      // The violations are reported a task later.
      for (let i = 0; i < 100 && refused.length < 3; i++) await new Promise((ok) => setTimeout(ok, 20));
      const w = window as unknown as { __foreignRan?: boolean; __inlineRan?: boolean };
      return {
        foreign: await settledForeign,
        foreignRan: w.__foreignRan === true,
        inlineRan: w.__inlineRan === true,
        fetched,
        refused,
      };
    }, otherOrigin);

    expect(result).toEqual({
      foreign: "refused",
      foreignRan: false,
      inlineRan: false,
      fetched: "refused",
      refused: expect.arrayContaining([
        `script-src-elem ${otherOrigin}/payload.js`,
        "script-src-elem inline",
        `connect-src ${otherOrigin}/payload.js`,
      ]),
    });
  });
});
