// The one text of any failure: an object's "message", or the value itself as text.
export function errorText(value: unknown): string {
  if (value !== null && typeof value === "object" && "message" in value) {
    return String((value as { message: unknown }).message);
  }
  return String(value);
}
