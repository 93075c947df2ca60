import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { SessionRow } from "../../bridge/types";
import { durationText, modeText, outcomeText } from "../../helpers/durations";
import { sessionStore } from "../../stores/sessionStore";
import { ErrorText } from "../../components/ErrorText";
import { localText } from "../../helpers/localFormat";

// The task's sessions, newest first; reloaded when a session starts or stops anywhere.
export function SessionHistory({ taskId, onOpen }: { taskId: string; onOpen: (sessionId: string) => void }) {
  const sessionId = useStore(sessionStore, (s) => s.snapshot?.session_id ?? null);
  const state = useStore(sessionStore, (s) => s.snapshot?.state ?? null);
  const [rows, setRows] = useState<SessionRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);

  useEffect(() => {
    let live = true;
    api.sessionsList(taskId).then(
      (list) => {
        if (!live) return;
        setRows(list);
        setError(null);
      },
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [taskId, sessionId, state, reload]);

  const loading = rows === null;
  return (
    <section className="session-history" aria-label="History">
      <div className="history-head">
        <h3>History</h3>
        <button
          type="button"
          className="small-button"
          disabled={loading && error === null}
          onClick={() => {
            setRows(null);
            setError(null);
            setReload((n) => n + 1);
          }}
        >
          Refresh
        </button>
      </div>
      {loading && error === null && (
        <p role="status" className="muted">
          Loading…
        </p>
      )}
      <ErrorText error={error} />
      {rows !== null && rows.length === 0 && <p className="muted">No sessions yet.</p>}
      {rows !== null && rows.length > 0 && (
        <ul className="history-list">
          {rows.map((r) => (
            <li key={r.id}>
              <button type="button" className="history-row" onClick={() => onOpen(r.id)}>
                <span>{localText(r.started_at, { dateStyle: "medium", timeStyle: "short" })}</span>
                <span className="muted">{[modeText(r), outcomeText(r.outcome), durationText(r.active_ms)].join(" · ")}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
