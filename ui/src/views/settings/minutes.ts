export const POMODORO_MAX = 180;
// The most whole minutes whose milliseconds are still a safe integer.
export const IDLE_MAX = 150_119_987_579;

// A field's text is valid when, trimmed, it is decimal digits only and a safe integer from 1 to max.
export function validMinutes(text: string, max: number): boolean {
  const t = text.trim();
  if (!/^[0-9]+$/.test(t)) return false;
  const n = Number(t);
  return Number.isSafeInteger(n) && n >= 1 && n <= max;
}
