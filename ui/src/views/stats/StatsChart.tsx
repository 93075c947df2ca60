import { useState, type KeyboardEvent } from "react";
import type { StatsWeek } from "../../bridge/types";
import type { StatsGroup } from "../../stores/statsGroupStore";
import { buildChart, CHART, type ChartSection } from "./statsModel";

const READOUT = "Select a section for activity.";

// A stacked bar per day; each section is a button that chooses its day's task or project.
export function StatsChart({
  week,
  group,
  selectedKey,
  onChoose,
}: {
  week: StatsWeek;
  group: StatsGroup;
  selectedKey: string | null;
  onChoose: (section: ChartSection) => void;
}) {
  const [readout, setReadout] = useState<string | null>(null);
  const chart = buildChart(week, group);

  function key(e: KeyboardEvent, section: ChartSection) {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault();
    onChoose(section);
  }

  return (
    <div className="stats-chart">
      <svg
        viewBox={`0 0 ${CHART.width} ${CHART.height}`}
        className={group === "task" ? "chart-by-task" : "chart-by-project"}
        role="group"
        aria-label={group === "task" ? "Daily active time by task" : "Daily active time by project"}
      >
        {chart.guides.map((g, i) => (
          <g key={i} className="chart-guide">
            <line x1={CHART.guideFrom} x2={CHART.guideTo} y1={g.y} y2={g.y} />
            <text x={CHART.guideLabelX} y={g.labelY} textAnchor="end">
              {g.label}
            </text>
          </g>
        ))}
        {chart.days.map((d) => (
          <g key={d.date} className="chart-day">
            <text x={d.centre} y={CHART.weekdayY} textAnchor="middle" className="chart-weekday">
              {d.weekday}
            </text>
            <text x={d.centre} y={CHART.totalY} textAnchor="middle" className="chart-total">
              {d.total}
            </text>
          </g>
        ))}
        {chart.sections.map((s) => (
          <rect
            key={s.key}
            className={`chart-section${s.key === selectedKey ? " selected" : ""}`}
            style={s.style}
            x={s.x}
            y={s.y}
            width={s.width}
            height={s.height}
            rx={Math.min(4, s.height / 2)}
            role="button"
            tabIndex={0}
            aria-label={s.label}
            aria-pressed={s.key === selectedKey}
            onClick={() => onChoose(s)}
            onKeyDown={(e) => key(e, s)}
            onPointerEnter={() => setReadout(s.label)}
            onPointerLeave={() => setReadout(null)}
            onFocus={() => setReadout(s.label)}
            onBlur={() => setReadout(null)}
          >
            <title>{s.label}</title>
          </rect>
        ))}
      </svg>
      <p className="chart-readout muted" role="status">
        {readout ?? READOUT}
      </p>
    </div>
  );
}
