import { beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../bridge/transport";
import type { InstalledApp } from "../bridge/types";
import { HeldTransport, settle } from "../stores/heldTransport";
import {
  appIcon,
  appsMatching,
  fitsHint,
  forgetApps,
  installedApps,
  installedName,
  knownIcon,
  nameHasWord,
  suggestions,
} from "./apps";

let t: HeldTransport;
function on(platform: string) {
  t = new HeldTransport();
  t.platform = () => platform;
  setTransport(t);
}

beforeEach(() => {
  on("windows");
  forgetApps();
});

const app = (name: string, app_path: string): InstalledApp => ({ name, app_path });

describe("the app picker's suggestions", () => {
  const apps = [
    app("Google Chrome", "C:\\Chrome\\chrome.exe"),
    app("Visual Studio Code", "C:\\Code\\Code.exe"),
    app("Notepad++", "C:\\npp\\notepad++.exe"),
    app("Encoder", "C:\\enc\\encoder.exe"),
    app("Firefox", "C:\\Firefox\\firefox.exe"),
    app("Android Studio", "C:\\AS\\studio64.exe"),
  ];

  it.each([
    ["Visual Studio Code", "code", true],
    ["Encoder", "code", false],
    ["Notepad++", "notepad++", true],
    ["Microsoft Visual Studio 2022", "visual studio", true],
    ["Visual Studioz", "visual studio", false],
    ["ARC", "arc", true],
    ["Search", "arc", false],
  ])("%s holds the word %s: %s", (name, word, found) => {
    expect(nameHasWord(name, word)).toBe(found);
  });

  it("puts the library's programs first, each once, then what fits the target", () => {
    const library = ["c:/code/code.exe", "C:\\Code\\Code.exe", "D:\\Tools\\tool.exe"];
    expect(suggestions(library, apps, "folder").map((a) => a.name)).toEqual(["Visual Studio Code", "Tool", "Notepad++", "Android Studio"]);
    expect(suggestions([], apps, "url").map((a) => a.name)).toEqual(["Google Chrome", "Firefox"]);
    expect(suggestions([], apps, null)).toEqual([]);
    expect(fitsHint(app("Code", "x"), "file")).toBe(true);
  });

  it("suggests the Linux builds of Chrome for web addresses there, by name or by program", () => {
    on("linux");
    const linuxApps = [
      app("Chromium Web Browser", "/usr/bin/chromium"),
      app("Web", "/usr/bin/google-chrome-stable"),
      app("Browser", "/usr/bin/chromium-browser"),
      app("Image Viewer", "/usr/bin/eog"),
    ];
    expect(suggestions([], linuxApps, "url").map((a) => a.name)).toEqual(["Chromium Web Browser", "Web", "Browser"]);
    expect(suggestions([], linuxApps, "folder")).toEqual([]);
    on("windows");
    expect(fitsHint(app("Chromium", "C:\\Chromium\\chromium.exe"), "url")).toBe(false);
  });

  it("knows installed programs by the name the system lists them under", () => {
    on("linux");
    const listed = [app("XTerm", "/usr/bin/xterm")];
    expect(installedName(listed, "/usr/bin/xterm")).toBe("XTerm");
    expect(installedName(listed, "/usr/bin/XTerm")).toBe(null);
    expect(installedName(listed, "/usr/bin/uxterm")).toBe(null);
  });

  it("searches names for the trimmed text in any case", () => {
    expect(appsMatching(apps, "  FIRE ").map((a) => a.name)).toEqual(["Firefox"]);
    expect(appsMatching(apps, "").length).toBe(apps.length);
  });
});

describe("the page's application caches", () => {
  it("asks the icon of one program once, in any letter case, and keeps a failure as no icon", async () => {
    const first = appIcon("C:\\App\\App.exe");
    const second = appIcon("c:\\app\\app.exe");
    expect(t.sent.filter((c) => c === "app_icon")).toHaveLength(1);
    t.take("app_icon").resolve("data:image/png;base64,AAAA");
    expect(await first).toBe("data:image/png;base64,AAAA");
    expect(await second).toBe("data:image/png;base64,AAAA");
    expect(knownIcon("C:\\APP\\APP.EXE")).toBe("data:image/png;base64,AAAA");

    const failed = appIcon("C:\\Gone.exe");
    t.take("app_icon").reject({ code: "internal", message: "boom" });
    expect(await failed).toBeNull();
    expect(await appIcon("C:\\Gone.exe")).toBeNull();
    expect(t.sent.filter((c) => c === "app_icon")).toHaveLength(2);
  });

  it("keeps letter case apart where paths do", async () => {
    on("linux");
    void appIcon("/opt/App/app");
    void appIcon("/opt/app/app");
    expect(t.sent.filter((c) => c === "app_icon")).toHaveLength(2);
  });

  it("shares one installed-apps request, and asks again after a failure", async () => {
    const a = installedApps();
    const b = installedApps();
    expect(t.sent.filter((c) => c === "installed_apps")).toHaveLength(1);
    t.take("installed_apps").reject("no apps");
    await expect(a).rejects.toBe("no apps");
    await expect(b).rejects.toBe("no apps");
    await settle();
    const c = installedApps();
    expect(t.sent.filter((x) => x === "installed_apps")).toHaveLength(2);
    t.take("installed_apps").resolve([app("Firefox", "/usr/bin/firefox")]);
    expect(await c).toEqual([app("Firefox", "/usr/bin/firefox")]);
    void installedApps();
    expect(t.sent.filter((x) => x === "installed_apps")).toHaveLength(2);
  });
});
