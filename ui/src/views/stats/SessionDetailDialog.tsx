import { useEffect, useState } from "react";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { SessionDetail } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import { durationText, modeText, outcomeText } from "../../helpers/durations";
import { TimelineTable } from "./ActivityBlock";
import { localDateTime, percentText } from "./statsModel";

const POLL_MS = 15_000;

// One session's facts and activity; a session still running reloads every 15 seconds.
export function SessionDetailDialog({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  const [detail, setDetail] = useState<SessionDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [reload, setReload] = useState(0);

  useEffect(() => {
    let live = true;
    setLoading(true);
    api.sessionDetail(sessionId).then(
      (d) => {
        if (!live) return;
        setDetail(d);
        setError(null);
        setLoading(false);
      },
      (e) => {
        if (!live) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [sessionId, reload]);

  const running = detail !== null && detail.session.ended_at === null;
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setReload((n) => n + 1), POLL_MS);
    return () => clearInterval(timer);
  }, [running]);

  return (
    <Overlay label="Session detail" onDismiss={onClose}>
      <div className="editor session-detail">
        <h2>Session detail</h2>
        {error !== null && (
          <p role="alert" className="error">
            {error}
          </p>
        )}
        {detail !== null ? (
          <DetailBody detail={detail} />
        ) : (
          error === null && (
            <p role="status" className="muted">
              Loading…
            </p>
          )
        )}
        <div className="dialog-actions">
          <button
            type="button"
            disabled={loading && detail === null}
            onClick={() => {
              setDetail(null);
              setError(null);
              setReload((n) => n + 1);
            }}
          >
            Refresh
          </button>
          <button type="button" className="primary" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </Overlay>
  );
}

function DetailBody({ detail }: { detail: SessionDetail }) {
  const s = detail.session;
  const facts: [string, string][] = [
    ["Started", localDateTime(s.started_at)],
    ["Ended", s.ended_at === null ? "In progress" : localDateTime(s.ended_at)],
    ["Active time", durationText(s.active_ms)],
    ["Tracked activity", durationText(detail.tracked_ms)],
    ["Idle", durationText(detail.idle_ms)],
    ["On-task", percentText(detail.on_task_pct)],
  ];
  return (
    <>
      <div className="detail-head">
        <p className="detail-title">{s.task_title}</p>
        <p className="muted">
          {modeText(s)} · {outcomeText(s.outcome)}
        </p>
      </div>
      <dl className="detail-facts">
        {facts.map(([term, value]) => (
          <div key={term} className="detail-fact">
            <dt>{term}</dt>
            <dd className="tabular">{value}</dd>
          </div>
        ))}
      </dl>
      {s.handoff_note !== null && (
        <section className="detail-section" aria-label="Where to pick up">
          <h3 className="section-label">Where to pick up</h3>
          <p className="handoff-note">{s.handoff_note}</p>
        </section>
      )}
      <section className="detail-section" aria-label="Activity">
        <div className="section-head">
          <h3 className="section-label">Activity</h3>
          <span className="muted">Paused time excluded.</span>
        </div>
        <TimelineTable timeline={detail.timeline} />
      </section>
    </>
  );
}
