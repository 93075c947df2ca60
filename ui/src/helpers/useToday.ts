import { useEffect, useState } from "react";
import { todayText } from "./dates";

// The local date, recomputed every `everyMs` and whenever the window gains focus.
export function useToday(everyMs = 60_000): string {
  const [today, setToday] = useState(todayText);
  useEffect(() => {
    const update = () => setToday(todayText());
    const timer = setInterval(update, everyMs);
    window.addEventListener("focus", update);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", update);
    };
  }, [everyMs]);
  return today;
}

// Now, refreshed the same way (the calendar's now line).
export function useNow(everyMs: number): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const update = () => setNow(new Date());
    const timer = setInterval(update, everyMs);
    window.addEventListener("focus", update);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", update);
    };
  }, [everyMs]);
  return now;
}
