import { useDndMonitor } from "@dnd-kit/core";
import { useEffect, useMemo, useRef } from "react";
import { useStore } from "zustand";
import { Icon } from "../../components/Icon";
import { useDropTarget } from "../../dnd/DropList";
import { CALENDAR_TAB, TASKS_TAB } from "../../dnd/rules";
import { groupTasks } from "../../helpers/grouping";
import { useToday } from "../../helpers/useToday";
import { layoutLocked, layoutStore, type PanelTab } from "../../stores/layoutStore";
import { projectsStore } from "../../stores/projectsStore";
import { tasksStore } from "../../stores/tasksStore";
import { DayCalendar } from "./DayCalendar";
import { TasksTab } from "./TasksTab";

const REVEAL_MS = 400;
const NO_LIST: never[] = [];

// Opens the calendar (expanding the panel) once its tab was saved.
async function revealCalendar() {
  const { save } = layoutStore.getState();
  if (await save("ui.right_panel_tab", "calendar")) await save("ui.right_panel_collapsed", false);
}

export function PlanningPanel({ navigate, openTask }: { navigate: (view: string) => void; openTask: (id: string) => void }) {
  const values = useStore(layoutStore, (s) => s.values);
  const disabled = useStore(layoutStore, layoutLocked);
  const tasks = useStore(tasksStore, (s) => s.tasks);
  const projects = useStore(projectsStore, (s) => s.projects);
  const today = useToday();
  const { overdue, unscheduledCount } = useMemo(() => groupTasks(tasks, projects, today), [tasks, projects, today]);
  const collapsed = values["ui.right_panel_collapsed"];
  const tab = values["ui.right_panel_tab"];

  // Holding a card over the Calendar tab opens the calendar under it.
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const overId = useRef<string | number | null>(null);
  const stop = () => {
    clearTimeout(timer.current);
    timer.current = undefined;
    overId.current = null;
  };
  useEffect(() => stop, []);
  useDndMonitor({
    onDragOver(e) {
      const id = e.over?.id ?? null;
      if (id === overId.current) return;
      clearTimeout(timer.current);
      overId.current = id;
      if (id === CALENDAR_TAB) timer.current = setTimeout(() => void revealCalendar(), REVEAL_MS);
    },
    onDragEnd: stop,
    onDragCancel: stop,
  });

  const calendarTarget = useDropTarget(CALENDAR_TAB, { surface: "calendar-tab", list: NO_LIST });
  const tasksTarget = useDropTarget(TASKS_TAB, { surface: "panel", list: NO_LIST });

  async function choose(key: PanelTab) {
    const { save } = layoutStore.getState();
    if ((await save("ui.right_panel_tab", key)) && layoutStore.getState().values["ui.right_panel_collapsed"]) {
      await save("ui.right_panel_collapsed", false);
    }
  }

  // Kept while only the drag over the tab buttons changes (their targets render again then):
  // the lists below need not.
  const content = useMemo(
    () => (tab === "tasks" ? <TasksTab today={today} navigate={navigate} openTask={openTask} /> : <DayCalendar />),
    [tab, today, navigate, openTask],
  );

  const toggleLabel = collapsed ? "Expand right panel" : "Collapse right panel";
  return (
    <aside className={`right-panel${collapsed ? " collapsed" : ""}`} aria-label="Planning panel">
      <div className="panel-bar">
        <div className="panel-tabs" role="tablist" aria-label="Planning">
          <button
            ref={calendarTarget.setNodeRef}
            type="button"
            role="tab"
            id="tab-calendar"
            aria-controls="panel-calendar"
            aria-selected={tab === "calendar"}
            className={calendarTarget.isOver ? "panel-tab drop-over" : "panel-tab"}
            title="Calendar"
            aria-label="Calendar"
            disabled={disabled}
            onClick={() => void choose("calendar")}
          >
            <Icon name="calendar" />
            <span className="nav-label">Calendar</span>
          </button>
          <button
            ref={tasksTarget.setNodeRef}
            type="button"
            role="tab"
            id="tab-tasks"
            aria-controls="panel-tasks"
            aria-selected={tab === "tasks"}
            className={tasksTarget.isOver ? "panel-tab drop-over" : "panel-tab"}
            title={`Tasks, ${unscheduledCount} unscheduled`}
            aria-label={`Tasks, ${unscheduledCount} unscheduled`}
            disabled={disabled}
            onClick={() => void choose("tasks")}
          >
            <Icon name="list" />
            <span className="nav-label">
              Tasks <span className="badge">{unscheduledCount}</span>
            </span>
            {overdue.length > 0 && (
              <span className="overdue-badge" aria-label={`${overdue.length} overdue`}>
                {overdue.length}
              </span>
            )}
          </button>
        </div>
        <button
          type="button"
          className="panel-toggle icon-button"
          aria-label={toggleLabel}
          title={toggleLabel}
          aria-expanded={!collapsed}
          disabled={disabled}
          onClick={() => void layoutStore.getState().save("ui.right_panel_collapsed", !collapsed)}
        >
          <Icon name="panel" />
        </button>
      </div>
      {!collapsed && (
        <div className="panel-content" role="tabpanel" id={`panel-${tab}`} aria-labelledby={`tab-${tab}`}>
          {content}
        </div>
      )}
    </aside>
  );
}
