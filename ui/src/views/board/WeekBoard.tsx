import { useLayoutEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import type { BoardTask, Project } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { Select } from "../../components/Select";
import { DropList } from "../../dnd/DropList";
import { dayZone } from "../../dnd/rules";
import { blockedText } from "../../helpers/calendar";
import { projectColorVars } from "../../helpers/colors";
import { addDays, noonOf, shiftWeek, weekRangeText, weekStart } from "../../helpers/dates";
import { byOrder } from "../../helpers/order";
import { useToday } from "../../helpers/useToday";
import { projectsStore } from "../../stores/projectsStore";
import { tasksStore } from "../../stores/tasksStore";
import { weekBoardStore } from "../../stores/weekBoardStore";
import { TaskCard } from "../cards/TaskCard";
import { localText } from "../../helpers/localFormat";

const NO_TASKS: BoardTask[] = [];

export function WeekBoard({ navigate, openTask }: { navigate: (view: string) => void; openTask: (id: string) => void }) {
  const start = useStore(weekBoardStore, (s) => s.start);
  const selected = useStore(weekBoardStore, (s) => s.selected);
  const days = useStore(weekBoardStore, (s) => s.days);
  const projects = useStore(projectsStore, (s) => s.projects);
  const today = useToday();
  const scroller = useRef<HTMLDivElement>(null);

  const active = useMemo(() => projects.filter((p) => p.status === "active").sort(byOrder), [projects]);
  const archived = useMemo(() => projects.filter((p) => p.status === "archived").sort(byOrder), [projects]);
  const byId = useMemo(() => new Map(projects.map((p) => [p.id, p])), [projects]);
  const dates = useMemo(() => [0, 1, 2, 3, 4, 5, 6].map((i) => addDays(start, i)), [start]);

  // Today's column starts at the left edge whenever the week or today changes.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const column = el.querySelector<HTMLElement>(`[data-date="${today}"]`);
    el.scrollLeft = column ? column.getBoundingClientRect().left - el.getBoundingClientRect().left + el.scrollLeft : 0;
  }, [start, today]);

  const change = (s: string) => void weekBoardStore.getState().changeWeek(s);

  return (
    <section className="view week-board" aria-label="Week board">
      <header className="board-heading">
        <h1>Home</h1>
        <nav className="segmented week-nav" aria-label="Week navigation">
          <button type="button" className="icon-button" aria-label="Previous week" title="Previous week" onClick={() => change(shiftWeek(start, -1))}>
            <Icon name="left" />
          </button>
          <button type="button" onClick={() => change(weekStart(today))}>
            This week
          </button>
          <button type="button" className="icon-button" aria-label="Next week" title="Next week" onClick={() => change(shiftWeek(start, 1))}>
            <Icon name="right" />
          </button>
        </nav>
        <h2 className="week-range">{weekRangeText(start)}</h2>
      </header>

      <div className="board-scroll" ref={scroller} tabIndex={0} aria-label="Week columns">
        <div className="board-columns">
          {dates.map((date) => (
            <BoardDayColumn
              key={date}
              date={date}
              today={date === today}
              selected={date === selected}
              tasks={days.find((d) => d.date === date)?.tasks ?? NO_TASKS}
              projects={active}
              byId={byId}
              openTask={openTask}
            />
          ))}
        </div>
      </div>

      {archived.length > 0 && (
        <details className="archived-projects">
          <summary>Archived projects</summary>
          <ul className="history-list">
            {archived.map((p) => (
              <li key={p.id}>
                <button type="button" onClick={() => navigate(`project:${p.id}`)}>
                  {p.name}
                </button>
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}

function BoardDayColumn({
  date,
  today,
  selected,
  tasks,
  projects,
  byId,
  openTask,
}: {
  date: string;
  today: boolean;
  selected: boolean;
  tasks: BoardTask[];
  projects: Project[];
  byId: Map<string, Project>;
  openTask: (id: string) => void;
}) {
  const zone = dayZone(date);
  const data = { surface: "board" as const, date, list: tasks };
  const noon = noonOf(date);
  return (
    <section className={`board-day${today ? " today" : ""}${selected ? " selected" : ""}`} data-date={date}>
      <button type="button" className="day-heading" aria-pressed={selected} onClick={() => weekBoardStore.getState().select(date)}>
        <span className="day-name">{localText(noon, { weekday: "short" })}</span>
        <time dateTime={date} className="day-number">
          {noon.getDate()}
        </time>
        {today && <span className="today-label">Today</span>}
      </button>
      <DayAdd date={date} projects={projects} />
      <DropList
        zone={zone}
        data={data}
        label={`Tasks for ${date}`}
        estimate={112}
        renderCard={(task) => (
          <TaskCard
            key={task.id}
            task={task}
            zone={zone}
            data={data}
            heading={<ProjectLine project={task.project_id ? byId.get(task.project_id) : undefined} hasProject={task.project_id !== null} />}
            footer={task.blocked_minutes > 0 ? <span className="muted blocked-time">{blockedText(task.blocked_minutes)}</span> : undefined}
            onComplete={() =>
              void (task.status === "todo" ? tasksStore.getState().complete(task.id) : tasksStore.getState().uncomplete(task.id))
            }
            onOpen={() => openTask(task.id)}
          />
        )}
      />
    </section>
  );
}

function ProjectLine({ project, hasProject }: { project: Project | undefined; hasProject: boolean }) {
  const name = !hasProject ? "No project" : project ? (project.status === "archived" ? "(archived project)" : project.name) : "";
  return (
    <span className="board-project" title={project ? project.name : name}>
      <span className="project-dot" style={projectColorVars(project?.color)} />
      <span className="truncate">{name}</span>
    </span>
  );
}

function DayAdd({ date, projects }: { date: string; projects: Project[] }) {
  const [projectId, setProjectId] = useState("");
  const options = [
    { value: "", label: "No project", color: "no-project" },
    ...projects.map((p) => ({ value: p.id, label: p.name, color: p.color })),
  ];
  return (
    <div className="day-add">
      <QuickAdd
        label={`Add task for ${date}`}
        onAdd={(title) => {
          const chosen = projects.some((p) => p.id === projectId) ? projectId : null;
          void tasksStore.getState().add({ title, scheduled_date: date, project_id: chosen });
        }}
      />
      <Select
        className="day-project"
        ariaLabel={`Project for new task on ${date}`}
        value={projects.some((p) => p.id === projectId) ? projectId : ""}
        options={options}
        onChange={setProjectId}
      />
    </div>
  );
}

// A one-line add form: the text is cleared at once, whatever the back end answers.
export function QuickAdd({ label, onAdd }: { label: string; onAdd: (title: string) => void }) {
  const [text, setText] = useState("");
  function submit(e: FormEvent) {
    e.preventDefault();
    const title = text.trim();
    if (!title) return;
    setText("");
    onAdd(title);
  }
  return (
    <form className="quick-add" onSubmit={submit}>
      <input type="text" placeholder={label} aria-label={label} value={text} onChange={(e) => setText(e.target.value)} />
      <button type="submit" disabled={text.trim() === ""}>
        Add
      </button>
    </form>
  );
}
