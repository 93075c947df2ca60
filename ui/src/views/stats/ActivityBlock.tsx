import type { TimelineEntry } from "../../bridge/types";
import { durationText } from "../../helpers/durations";
import { activityLine, shownTimeline, timelineKey } from "./statsModel";

// What the tracker saw: the time line, then the table of activities of a second or more.
export function ActivityBlock({
  activeMs,
  trackedMs,
  idleMs,
  timeline,
}: {
  activeMs: number;
  trackedMs: number;
  idleMs: number;
  timeline: TimelineEntry[];
}) {
  return (
    <div className="activity-block">
      <p className="activity-line muted">{activityLine(activeMs, trackedMs, idleMs)}</p>
      <TimelineTable timeline={timeline} />
    </div>
  );
}

export function TimelineTable({ timeline }: { timeline: TimelineEntry[] }) {
  if (timeline.length === 0) return <p className="muted">No activity recorded.</p>;
  return (
    <table className="stats-table timeline-table">
      <thead>
        <tr>
          <th scope="col">Activity</th>
          <th scope="col" className="numeric">
            Time
          </th>
        </tr>
      </thead>
      <tbody>
        {shownTimeline(timeline).map((e) => (
          <tr key={timelineKey(e)} className={`timeline-${e.kind}`}>
            <td>
              <span className="timeline-label truncate" title={e.label}>
                {e.label}
              </span>
            </td>
            <td className="numeric tabular">{durationText(e.duration_ms)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
