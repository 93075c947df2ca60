import { getTransport } from "./transport";

// The label of the window running the page ("main" or "focusbar").
export function currentWindowLabel(): string {
  return getTransport().windowLabel();
}

export function currentPlatform(): string {
  return getTransport().platform();
}

export function appVersion(): string {
  return getTransport().appVersion();
}
