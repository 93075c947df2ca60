import { useEffect, useState } from "react";
import { todayText } from "./dates";

const newDate = () => new Date();

// A value recomputed every `everyMs` and whenever the window gains focus.
function useRefreshed<T>(compute: () => T, everyMs: number): T {
  const [value, setValue] = useState(() => compute());
  useEffect(() => {
    const update = () => setValue(compute());
    const timer = setInterval(update, everyMs);
    window.addEventListener("focus", update);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", update);
    };
  }, [compute, everyMs]);
  return value;
}

// The local date, refreshed that way.
export function useToday(everyMs = 60_000): string {
  return useRefreshed(todayText, everyMs);
}

// Now, refreshed the same way (the calendar's now line).
export function useNow(everyMs: number): Date {
  return useRefreshed(newDate, everyMs);
}
