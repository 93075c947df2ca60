import { newEntry, type WorkspaceEntry } from "./entries";
import { baseName, posixPaths } from "./paths";

const DRIVE = /^[A-Za-z]:([\\/]|$)/;
const DRIVE_ROOT = /^[A-Za-z]:[\\/]?$/;
const UNC = /^\\\\[^\\]/;
const FILE_EXTENSION = /\.[\p{L}\p{N}]{1,8}$/u;
const WEB = /^https?:\/\/\S+$/i;
const BARE_ADDRESS = /^(?:localhost|(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,})(?::\d+)?(?:[/?#]\S*)?$/;

function pathEntry(path: string, root: boolean, platform: string): WorkspaceEntry {
  const file = !root && FILE_EXTENSION.test(baseName(path, platform));
  return { ...newEntry(), target_kind: file ? "file" : "folder", target: path };
}

// Reads pasted, typed or dropped text as a folder, file or web address entry.
export function parsePastedTarget(text: string, platform?: string): WorkspaceEntry | null {
  let t = text.trim();
  if (t.length >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.slice(1, -1).trim();
  if (t === "") return null;
  if (DRIVE.test(t) || UNC.test(t)) return pathEntry(t, DRIVE_ROOT.test(t), "windows");
  // On Linux a full path is an absolute POSIX path.
  if (posixPaths(platform) && t.startsWith("/")) return pathEntry(t, /^\/+$/.test(t), "linux");
  if (WEB.test(t) || BARE_ADDRESS.test(t)) return { ...newEntry(), target_kind: "url", target: t };
  return null;
}
