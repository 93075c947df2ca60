import { useEffect, useRef, useState } from "react";
import { todayText } from "./dates";

const newDate = () => new Date();

// A value recomputed every `everyMs` and whenever the window gains focus; a value `same`
// as the shown one keeps it, so nothing that reads it renders again for it. Such a check sets
// no state at all: a setter handed back the same state can still make React run the component
// again, once a minute or more for nothing.
function useRefreshed<T>(compute: () => T, everyMs: number, same: (a: T, b: T) => boolean = Object.is): T {
  const [value, setValue] = useState(() => compute());
  const shown = useRef(value);
  useEffect(() => {
    const update = () => {
      const next = compute();
      if (same(shown.current, next)) return;
      shown.current = next;
      setValue(next);
    };
    const timer = setInterval(update, everyMs);
    window.addEventListener("focus", update);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", update);
    };
  }, [compute, everyMs, same]);
  return value;
}

// The local date, refreshed that way.
export function useToday(everyMs = 60_000): string {
  return useRefreshed(todayText, everyMs);
}

// Two instants the local clock shows as the same minute of the same day: all the calendar
// draws from now (its day, the now line, a block's minutes left) is the same for both.
export function sameMinute(a: Date, b: Date): boolean {
  return (
    a.getMinutes() === b.getMinutes() &&
    a.getHours() === b.getHours() &&
    a.getDate() === b.getDate() &&
    a.getMonth() === b.getMonth() &&
    a.getFullYear() === b.getFullYear()
  );
}

// Now, refreshed the same way (the calendar's now line), and kept while the minute stays:
// a refresh within the minute draws nothing again.
export function useNow(everyMs: number): Date {
  return useRefreshed(newDate, everyMs, sameMinute);
}
