import { useMemo } from "react";
import { useStore } from "zustand";
import type { BoardTask } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { DropList, useDropTarget } from "../../dnd/DropList";
import { OVERDUE_ZONE, panelGroupZone, panelListZone, type DragData } from "../../dnd/rules";
import { projectColorVars } from "../../helpers/colors";
import { groupTasks, type TaskGroup } from "../../helpers/grouping";
import { byOrder } from "../../helpers/order";
import { projectsStore } from "../../stores/projectsStore";
import { tasksStore } from "../../stores/tasksStore";
import { TaskCard } from "../cards/TaskCard";

export function TasksTab({
  today,
  navigate,
  openTask,
}: {
  today: string;
  navigate: (view: string) => void;
  openTask: (id: string) => void;
}) {
  const tasks = useStore(tasksStore, (s) => s.tasks);
  const projects = useStore(projectsStore, (s) => s.projects);
  const { groups, overdue } = useMemo(() => groupTasks(tasks, projects, today), [tasks, projects, today]);
  const dismiss = (ids: string[]) => void tasksStore.getState().dismissOverdue(ids);

  return (
    <div className="tasks-panel">
      {overdue.length > 0 && (
        <section className="overdue-section" aria-label="Overdue">
          <div className="section-head">
            <h2>
              Overdue <span className="overdue-badge">{overdue.length}</span>
            </h2>
            <button type="button" onClick={() => dismiss(overdue.map((t) => t.id))}>
              Dismiss all
            </button>
          </div>
          <PanelList
            zone={OVERDUE_ZONE}
            data={{ surface: "panel", list: overdue }}
            overdue
            dismiss={(id) => dismiss([id])}
            openTask={openTask}
          />
        </section>
      )}
      {groups.map((g) => (
        <PanelGroup key={g.id ?? "none"} group={g} navigate={navigate} openTask={openTask} />
      ))}
    </div>
  );
}

function PanelGroup({
  group,
  navigate,
  openTask,
}: {
  group: TaskGroup<BoardTask>;
  navigate: (view: string) => void;
  openTask: (id: string) => void;
}) {
  const all = useMemo(() => [...group.scheduled, ...group.unscheduled].sort(byOrder), [group]);
  const { setNodeRef, isOver } = useDropTarget(panelGroupZone(group.id), { surface: "panel", projectId: group.id, list: all });
  // Kept while only the drag over the group changes: its lists need not render again.
  const content = useMemo(
    () => (
      <>
        <h2>
          <button
            type="button"
            className="group-title"
            onClick={() => navigate(group.id === null ? "no-project" : `project:${group.id}`)}
          >
            <span className="project-dot" style={projectColorVars(group.color)} />
            <span className="truncate">{group.name}</span>
            {group.archived && <span className="muted">(archived project)</span>}
          </button>
        </h2>
        <PanelList
          zone={panelListZone(group.id, "scheduled")}
          data={{ surface: "panel", projectId: group.id, list: group.scheduled }}
          openTask={openTask}
        />
        <h3 className="section-label unscheduled-label">Unscheduled</h3>
        <PanelList
          zone={panelListZone(group.id, "unscheduled")}
          data={{ surface: "panel", projectId: group.id, list: group.unscheduled }}
          className="unscheduled"
          openTask={openTask}
        />
      </>
    ),
    [group, navigate, openTask],
  );
  return (
    <section ref={setNodeRef} className={`panel-group${isOver ? " drop-over" : ""}`} aria-label={group.name}>
      {content}
    </section>
  );
}

function PanelList({
  zone,
  data,
  className,
  overdue,
  dismiss,
  openTask,
}: {
  zone: string;
  data: DragData;
  className?: string;
  overdue?: boolean;
  dismiss?: (id: string) => void;
  openTask: (id: string) => void;
}) {
  return (
    <DropList
      zone={zone}
      data={data}
      className={className}
      estimate={96}
      renderCard={(task) => (
        <TaskCard
          key={task.id}
          task={task}
          zone={zone}
          data={data}
          heading={
            task.scheduled_date !== null || overdue ? (
              <div className="overdue-row-heading">
                {task.scheduled_date !== null && <span className="muted task-day">{task.scheduled_date}</span>}
                {overdue && dismiss && (
                  <button
                    type="button"
                    className="icon-button dismiss-overdue"
                    aria-label={`Dismiss overdue: ${task.title}`}
                    title="Dismiss overdue"
                    onClick={() => dismiss(task.id)}
                  >
                    <Icon name="close" size={14} />
                  </button>
                )}
              </div>
            ) : undefined
          }
          onComplete={() => void tasksStore.getState().complete(task.id)}
          onOpen={() => openTask(task.id)}
        />
      )}
    />
  );
}
