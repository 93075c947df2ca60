// Installed applications and application icons, asked once per page life and shared;
// and the app picker's suggestions.

import { api } from "../bridge/api";
import type { InstalledApp } from "../bridge/types";
import { appDisplayName } from "../helpers/entries";
import { baseName, posixPaths, samePath } from "../helpers/paths";

let installed: Promise<InstalledApp[]> | null = null;

// A failed request is forgotten, so the next picker asks again.
export function installedApps(): Promise<InstalledApp[]> {
  if (!installed) {
    const request = api.installedApps();
    installed = request;
    request.catch(() => {
      if (installed === request) installed = null;
    });
  }
  return installed;
}

// Icon requests and answers by path key: lowered where paths ignore letter case.
const iconRequests = new Map<string, Promise<string | null>>();
const iconAnswers = new Map<string, string | null>();

export function iconKey(path: string): string {
  return posixPaths() ? path : path.toLowerCase();
}

// The answer already known for a path: a data address, null (no icon), or undefined (not asked yet).
export function knownIcon(path: string): string | null | undefined {
  return iconAnswers.get(iconKey(path));
}

export function appIcon(path: string): Promise<string | null> {
  const key = iconKey(path);
  const known = iconAnswers.get(key);
  if (known !== undefined) return Promise.resolve(known);
  let request = iconRequests.get(key);
  if (!request) {
    // A failed request counts as no icon, and is not asked again.
    request = api.appIcon(path).then(
      (v) => (typeof v === "string" && v !== "" ? v : null),
      () => null,
    );
    iconRequests.set(key, request);
    void request.then((v) => iconAnswers.set(key, v));
  }
  return request;
}

// Test support: the caches start empty again.
export function forgetApps(): void {
  installed = null;
  iconRequests.clear();
  iconAnswers.clear();
}

export type AppHint = "folder" | "file" | "url" | null;

const WEB_APPS = ["chrome", "edge", "firefox", "brave", "opera", "vivaldi", "arc"];
// Linux builds of Chrome go by other names ("Chromium Web Browser"), as do their programs.
const LINUX_WEB_APPS = ["chromium"];
const LINUX_WEB_PROGRAMS = ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"];
const EDITOR_APPS = [
  "code",
  "cursor",
  "zed",
  "sublime",
  "notepad++",
  "visual studio",
  "intellij",
  "pycharm",
  "webstorm",
  "rider",
  "android studio",
];

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// Whole words of the name, in any case: "code" is in "Visual Studio Code", not in "Encoder".
export function nameHasWord(name: string, word: string): boolean {
  return new RegExp(`(^|[^\\p{L}\\p{N}])${escape(word)}($|[^\\p{L}\\p{N}])`, "iu").test(name);
}

export function fitsHint(app: InstalledApp, hint: AppHint): boolean {
  const words = hint === "url" ? WEB_APPS : hint === "folder" || hint === "file" ? EDITOR_APPS : [];
  if (words.some((w) => nameHasWord(app.name, w))) return true;
  if (hint !== "url" || !posixPaths()) return false;
  return LINUX_WEB_APPS.some((w) => nameHasWord(app.name, w)) || LINUX_WEB_PROGRAMS.includes(baseName(app.app_path));
}

// The name an installed program goes by in the system's list, when it is there.
export function installedName(apps: readonly InstalledApp[], path: string): string | null {
  return apps.find((a) => samePath(a.app_path, path))?.name || null;
}

// Programs already used in workspaces, each once, then the installed ones that fit what
// is to be opened.
export function suggestions(libraryPaths: readonly string[], apps: readonly InstalledApp[], hint: AppHint): InstalledApp[] {
  const out: InstalledApp[] = [];
  const has = (path: string) => out.some((a) => samePath(a.app_path, path));
  for (const path of libraryPaths) {
    if (has(path)) continue;
    out.push(apps.find((a) => samePath(a.app_path, path)) ?? { name: appDisplayName(path), app_path: path });
  }
  for (const app of apps) {
    if (fitsHint(app, hint) && !has(app.app_path)) out.push(app);
  }
  return out;
}

export function appsMatching(apps: readonly InstalledApp[], search: string): InstalledApp[] {
  const q = search.trim().toLowerCase();
  return q === "" ? [...apps] : apps.filter((a) => a.name.toLowerCase().includes(q));
}
