import { useLayoutEffect, useRef, useState } from "react";
import type { LaunchRecord } from "../../bridge/types";
import { chosenOpenIds, hasMoreBelow, type LaunchChoice } from "./sessionView";

const CHOICES: [LaunchChoice, string][] = [
  ["already_open", "Already open"],
  ["open", "Open it"],
];

// Items of a launch whose open state could not be told: the user says which to open.
export function LaunchChoices({
  record,
  busy,
  error,
  onDone,
}: {
  record: LaunchRecord;
  busy: boolean;
  error: string | null;
  onDone: (openItemIds: string[]) => void;
}) {
  const [choices, setChoices] = useState<Record<string, LaunchChoice>>({});
  const list = useRef<HTMLDivElement>(null);
  const [moreBelow, setMoreBelow] = useState(false);

  // The list's bottom edge fades while some of it is hidden below.
  useLayoutEffect(() => {
    const el = list.current;
    if (!el) return;
    const measure = () => setMoreBelow(hasMoreBelow(el.scrollHeight, el.clientHeight, el.scrollTop));
    measure();
    el.addEventListener("scroll", measure, { passive: true });
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    for (const child of Array.from(el.children)) observer.observe(child);
    return () => {
      el.removeEventListener("scroll", measure);
      observer.disconnect();
    };
  }, [record.pending]);


  return (
    <section className="launch-choices" aria-label="Can't tell if these are open">
      <p className="launch-choices-text">Can’t tell if these are open:</p>
      <div
        ref={list}
        className={`launch-choice-list${moreBelow ? " has-more-below" : ""}`}
        role="region"
        aria-label="Workspace item choices"
        tabIndex={0}
      >
        <ul>
          {record.pending.map((p) => {
            const chosen = choices[p.item_id] ?? "already_open";
            return (
              <li key={p.item_id} className="launch-choice">
                <span className="launch-choice-label truncate" title={p.label}>
                  {p.label}
                </span>
                <div className="segmented choice-pair" role="radiogroup" aria-label={p.label}>
                  {CHOICES.map(([value, text]) => (
                    <label key={value} className={chosen === value ? "selected" : undefined}>
                      <input
                        type="radio"
                        name={`launch-${record.launch_id}-${p.item_id}`}
                        value={value}
                        checked={chosen === value}
                        disabled={busy}
                        onChange={() => setChoices((c) => ({ ...c, [p.item_id]: value }))}
                      />
                      {text}
                    </label>
                  ))}
                </div>
              </li>
            );
          })}
        </ul>
      </div>
      {error !== null && (
        <p role="alert" className="error">
          {error}
        </p>
      )}
      <div className="launch-actions">
        <button type="button" className="primary" disabled={busy} onClick={() => onDone(chosenOpenIds(record.pending, choices))}>
          {busy ? "Opening…" : "Done"}
        </button>
      </div>
    </section>
  );
}
