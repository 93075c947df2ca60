import { useState } from "react";
import type { ChecklistItem } from "../../bridge/types";
import { newChecklistKey, type ChecklistDraft } from "./editorModel";
import { ErrorText } from "../../components/ErrorText";

export function ChecklistEditor({
  items,
  loading,
  error,
  busy,
  onChange,
}: {
  items: readonly ChecklistDraft[];
  loading: boolean;
  error: string | null;
  busy: boolean;
  onChange: (items: ChecklistDraft[]) => void;
}) {
  const [text, setText] = useState("");
  const locked = busy || loading;

  function add() {
    const t = text.trim();
    if (t === "" || locked) return;
    onChange([...items, { key: newChecklistKey(), id: null, text: t, done: false }]);
    setText("");
  }

  const set = (key: string, change: Partial<ChecklistDraft>) =>
    onChange(items.map((i) => (i.key === key ? { ...i, ...change } : i)));

  return (
    <section className="checklist-editor" aria-label="Checklist">
      <ChecklistHeading loading={loading} error={error} />
      {items.length > 0 && (
        <ul className={locked ? "checklist-items locked" : "checklist-items"}>
          {items.map((item, i) => (
            <li key={item.key} className={item.done ? "done" : undefined}>
              <input
                type="checkbox"
                aria-label={`Done: ${item.text}`}
                checked={item.done}
                disabled={locked}
                onChange={(e) => set(item.key, { done: e.target.checked })}
              />
              <input
                type="text"
                className="checklist-text"
                aria-label={`Checklist item ${i + 1}`}
                aria-invalid={item.text.trim() === ""}
                value={item.text}
                disabled={locked}
                onChange={(e) => set(item.key, { text: e.target.value })}
                onKeyDown={(e) => {
                  // Enter never submits the editor.
                  if (e.key === "Enter") e.preventDefault();
                }}
              />
              <button
                type="button"
                className="small-button quiet"
                aria-label={`Remove checklist item ${i + 1}`}
                disabled={locked}
                onClick={() => onChange(items.filter((x) => x.key !== item.key))}
              >
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="checklist-add">
        <input
          type="text"
          aria-label="Add checklist item"
          placeholder="Add a step"
          value={text}
          disabled={busy}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            add();
          }}
        />
        <button type="button" disabled={locked || text.trim() === ""} onClick={add}>
          Add
        </button>
      </div>
    </section>
  );
}

// The checklist of a task that is not open: ticks and texts only.
export function ChecklistView({ items, loading, error }: { items: readonly ChecklistItem[] | null; loading: boolean; error: string | null }) {
  return (
    <section className="checklist-editor" aria-label="Checklist">
      <ChecklistHeading loading={loading} error={error} />
      {items !== null && items.length > 0 && (
        <ul className="checklist-items read-only">
          {items.map((item) => (
            <li key={item.id} className={item.done ? "done" : undefined}>
              <span className="check-mark" aria-label={item.done ? "Done" : "Not done"} role="img">
                {item.done ? "☑" : "☐"}
              </span>
              <span>{item.text}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

// The heading both forms share, with the list's loading state or its error.
function ChecklistHeading({ loading, error }: { loading: boolean; error: string | null }) {
  return (
    <>
      <h3 className="section-label">Checklist</h3>
      {loading && error === null && (
        <p role="status" className="muted">
          Loading checklist…
        </p>
      )}
      <ErrorText error={error} />
    </>
  );
}
