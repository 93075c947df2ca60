// A typed text as the back end takes it: trimmed, or null when nothing is left.
export function trimOrNull(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}
