import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { StatsWeek } from "../../bridge/types";
import { EmptyState } from "../../components/EmptyState";
import { Icon } from "../../components/Icon";
import { projectColorVars, taskColorVars } from "../../helpers/colors";
import { shiftWeek, todayText, weekRangeText, weekStart } from "../../helpers/dates";
import { durationText, planText } from "../../helpers/durations";
import { sessionStore } from "../../stores/sessionStore";
import { statsGroupStore, type StatsGroup } from "../../stores/statsGroupStore";
import { ActivityBlock } from "./ActivityBlock";
import { SessionDetailDialog } from "./SessionDetailDialog";
import { StatsChart } from "./StatsChart";
import {
  localDate,
  percentText,
  projectDayTasks,
  sessionMeta,
  shortDay,
  weekHasTasks,
  weekTotal,
  type ProjectChoice,
  type TaskChoice,
} from "./statsModel";

const RELOAD_MS = 15_000;

const GROUPS: [StatsGroup, string][] = [
  ["project", "By project"],
  ["task", "By task"],
];

// One week of focus time: a chart per day, time per task or project, and the sessions.
export function StatsView() {
  const group = useStore(statsGroupStore, (s) => s.value);
  const groupLoaded = useStore(statsGroupStore, (s) => s.loaded);
  const groupBusy = useStore(statsGroupStore, (s) => s.busy);
  const groupError = useStore(statsGroupStore, (s) => s.error);
  const sessionId = useStore(sessionStore, (s) => s.snapshot?.session_id ?? null);
  const sessionState = useStore(sessionStore, (s) => s.snapshot?.state ?? null);
  const [monday, setMonday] = useState(() => weekStart(todayText()));
  const [week, setWeek] = useState<StatsWeek | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const [taskChoice, setTaskChoice] = useState<TaskChoice | null>(null);
  const [projectChoice, setProjectChoice] = useState<ProjectChoice | null>(null);
  const [detailId, setDetailId] = useState<string | null>(null);

  useEffect(() => {
    void statsGroupStore.getState().load();
  }, []);

  useEffect(() => {
    let live = true;
    api.statsWeek(monday).then(
      (w) => {
        if (!live) return;
        setWeek(w);
        setLoadError(null);
      },
      (e) => {
        if (live) setLoadError(errorText(e));
      },
    );
    return () => {
      live = false;
    };
  }, [monday, reload, sessionId, sessionState]);

  // A running session's time grows: the week follows it.
  useEffect(() => {
    if (sessionId === null) return;
    const timer = setInterval(() => setReload((n) => n + 1), RELOAD_MS);
    return () => clearInterval(timer);
  }, [sessionId]);

  function changeWeek(n: number) {
    setMonday((m) => shiftWeek(m, n));
    setWeek(null);
    setTaskChoice(null);
    setProjectChoice(null);
    setLoadError(null);
  }

  return (
    <section className="view stats-view" aria-label="Stats">
      <header className="view-header stats-header">
        <h1 className="view-title">Stats</h1>
        <div className="stats-picker">
          <button type="button" className="icon-button" aria-label="Previous week" title="Previous week" onClick={() => changeWeek(-1)}>
            <Icon name="left" />
          </button>
          <h2 className="stats-week">{weekRangeText(monday)}</h2>
          <button type="button" className="icon-button" aria-label="Next week" title="Next week" onClick={() => changeWeek(1)}>
            <Icon name="right" />
          </button>
          <button
            type="button"
            className="stats-refresh"
            onClick={() => {
              setLoadError(null);
              setReload((n) => n + 1);
            }}
          >
            <Icon name="refresh" />
            Refresh
          </button>
        </div>
      </header>

      <div className="segmented stats-group" role="group" aria-label="Group stats">
        {GROUPS.map(([value, text]) => (
          <button
            key={value}
            type="button"
            aria-pressed={group === value}
            disabled={!groupLoaded || groupBusy}
            onClick={() => {
              if (group !== value) void statsGroupStore.getState().save(value);
            }}
          >
            {text}
          </button>
        ))}
      </div>

      {groupError !== null && (
        <p role="alert" className="error">
          {groupError}
        </p>
      )}
      {loadError !== null && (
        <p role="alert" className="error">
          {loadError}
        </p>
      )}
      {week !== null ? (
        <WeekBody
          week={week}
          group={group}
          taskChoice={taskChoice}
          projectChoice={projectChoice}
          onTaskChoice={setTaskChoice}
          onProjectChoice={setProjectChoice}
          openSession={setDetailId}
        />
      ) : (
        loadError === null &&
        groupError === null && (
          <p role="status" className="muted">
            Loading…
          </p>
        )
      )}
      {detailId !== null && <SessionDetailDialog key={detailId} sessionId={detailId} onClose={() => setDetailId(null)} />}
    </section>
  );
}

function WeekBody({
  week,
  group,
  taskChoice,
  projectChoice,
  onTaskChoice,
  onProjectChoice,
  openSession,
}: {
  week: StatsWeek;
  group: StatsGroup;
  taskChoice: TaskChoice | null;
  projectChoice: ProjectChoice | null;
  onTaskChoice: (c: TaskChoice) => void;
  onProjectChoice: (c: ProjectChoice) => void;
  openSession: (id: string) => void;
}) {
  const byTask = group === "task";
  const selectedKey = byTask
    ? taskChoice && `${taskChoice.date}:${taskChoice.taskId}`
    : projectChoice && `${projectChoice.date}:${projectChoice.projectId ?? "none"}`;

  return (
    <div className="stats-body">
      <div className="stats-summary">
        <span className="section-label">Active time this week</span>
        <span className="stats-total tabular">{durationText(weekTotal(week))}</span>
      </div>
      <StatsChart
        week={week}
        group={group}
        selectedKey={selectedKey}
        onChoose={(s) => {
          if (byTask && s.id !== null) onTaskChoice({ date: s.date, taskId: s.id });
          else if (!byTask) onProjectChoice({ date: s.date, projectId: s.id });
        }}
      />
      {!weekHasTasks(week) && <EmptyState icon="clock" title="No sessions this week" text="Start a task to track your time here." />}
      {byTask ? <TaskBody week={week} choice={taskChoice} /> : <ProjectBody week={week} choice={projectChoice} />}
      <SessionsTable week={week} openSession={openSession} />
    </div>
  );
}

function TaskBody({ week, choice }: { week: StatsWeek; choice: TaskChoice | null }) {
  const day = choice && week.days.find((d) => d.date === choice.date);
  const entry = day && choice ? day.tasks.find((t) => t.task_id === choice.taskId) : undefined;
  const task = choice ? week.tasks.find((t) => t.id === choice.taskId) : undefined;
  return (
    <>
      {choice && entry && (
        <section className="stats-section stats-card" aria-label="Daily activity">
          <h3 className="stats-card-title">
            <span className="task-swatch" style={taskColorVars(choice.taskId)} />
            {task?.title ?? choice.taskId} · {shortDay(choice.date)}
          </h3>
          <ActivityBlock
            activeMs={entry.active_ms}
            trackedMs={entry.activity.tracked_ms}
            idleMs={entry.activity.idle_ms}
            timeline={entry.activity.timeline}
          />
        </section>
      )}
      {week.tasks.length > 0 && (
        <section className="stats-section" aria-label="Time by task">
          <div className="section-head">
            <h3 className="section-label">Time by task</h3>
            <span className="muted">Plan comparisons use total time across all weeks.</span>
          </div>
          <table className="stats-table">
            <thead>
              <tr>
                <th scope="col">Task</th>
                <th scope="col" className="numeric">
                  This week
                </th>
              </tr>
            </thead>
            <tbody>
              {week.tasks.map((t) => (
                <tr key={t.id}>
                  <td>
                    <div className="stats-name">
                      <span className="task-swatch" style={taskColorVars(t.id)} />
                      <div className="stats-name-text">
                        <span className="truncate">{t.title}</span>
                        <small className="muted">{planText(t)}</small>
                      </div>
                    </div>
                  </td>
                  <td className="numeric tabular">{durationText(t.week_ms)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </>
  );
}

function ProjectBody({ week, choice }: { week: StatsWeek; choice: ProjectChoice | null }) {
  const day = choice && week.days.find((d) => d.date === choice.date);
  const project = choice ? week.projects.find((p) => p.id === choice.projectId) : undefined;
  return (
    <>
      {choice && day && project && (
        <section className="stats-section stats-card" aria-label="Project daily activity">
          <h3 className="stats-card-title">
            <span className="project-dot" style={projectColorVars(project.color)} />
            {project.name} · {localDate(choice.date)}
          </h3>
          <div className="project-day-tasks">
            {projectDayTasks(week, day, project.id).map(({ task, entry }) => (
              <details key={task.id} className="project-day-task">
                <summary>
                  <Icon name="chevron" size={14} className="summary-chevron" />
                  {task.title} · {durationText(entry.active_ms)}
                </summary>
                <ActivityBlock
                  activeMs={entry.active_ms}
                  trackedMs={entry.activity.tracked_ms}
                  idleMs={entry.activity.idle_ms}
                  timeline={entry.activity.timeline}
                />
              </details>
            ))}
          </div>
        </section>
      )}
      {week.projects.length > 0 && (
        <section className="stats-section" aria-label="Time by project">
          <h3 className="section-label">Time by project</h3>
          <table className="stats-table">
            <thead>
              <tr>
                <th scope="col">Project</th>
                <th scope="col" className="numeric">
                  This week
                </th>
                <th scope="col" className="numeric">
                  Total
                </th>
              </tr>
            </thead>
            <tbody>
              {week.projects.map((p) => (
                <tr key={p.id ?? "none"}>
                  <td>
                    <div className="stats-name">
                      <span className="project-dot" style={projectColorVars(p.color)} />
                      <span className="truncate">{p.name}</span>
                    </div>
                  </td>
                  <td className="numeric tabular">{durationText(p.week_ms)}</td>
                  <td className="numeric tabular">{durationText(p.actual_ms)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </>
  );
}

function SessionsTable({ week, openSession }: { week: StatsWeek; openSession: (id: string) => void }) {
  if (week.sessions.length === 0) return null;
  return (
    <section className="stats-section" aria-label="Session on-task percentages">
      <h3 className="section-label">Sessions</h3>
      <table className="stats-table sessions-table">
        <thead>
          <tr>
            <th scope="col">Session</th>
            <th scope="col" className="numeric">
              On-task
            </th>
          </tr>
        </thead>
        <tbody>
          {week.sessions.map(({ session, on_task_pct }) => (
            <tr key={session.id}>
              <td>
                <button type="button" className="link-button session-link" onClick={() => openSession(session.id)}>
                  {session.task_title}
                </button>
                <small className="muted session-meta">{sessionMeta(session)}</small>
              </td>
              <td className="numeric tabular">{percentText(on_task_pct)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
