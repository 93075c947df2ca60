import { currentPlatform } from "../bridge/window";

// Path rules by the host's platform: Windows rules ('\', case-insensitive keys)
// everywhere but on Linux, where '/' alone separates and keys keep their case.
export function posixPaths(platform: string = currentPlatform()): boolean {
  return platform === "linux";
}

export function baseName(path: string, platform?: string): string {
  if (posixPaths(platform)) {
    const trimmed = path.trim().replace(/\/+$/, "");
    return trimmed.slice(trimmed.lastIndexOf("/") + 1);
  }
  const trimmed = path.trim().replace(/[\\/]+$/, "");
  return trimmed.slice(Math.max(trimmed.lastIndexOf("\\"), trimmed.lastIndexOf("/")) + 1);
}

export function pathKey(path: string, platform?: string): string {
  if (posixPaths(platform)) {
    const trimmed = path.trim();
    const key = trimmed.replace(/\/+$/, "");
    return key === "" && trimmed.startsWith("/") ? "/" : key;
  }
  return path.trim().replace(/\//g, "\\").replace(/\\+$/, "").toLowerCase();
}

export function samePath(a: string, b: string, platform?: string): boolean {
  return pathKey(a, platform) === pathKey(b, platform);
}

// What the page calls the program that shows folders: Windows has one; free desktops
// have many, so none is named there.
export function fileManagerName(platform: string = currentPlatform()): string {
  return posixPaths(platform) ? "your file manager" : "File Explorer";
}
