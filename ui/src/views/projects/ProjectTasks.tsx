import { useMemo } from "react";
import { useStore } from "zustand";
import { EmptyState } from "../../components/EmptyState";
import { DropList } from "../../dnd/DropList";
import { projectZone, type DragData } from "../../dnd/rules";
import { byOrder } from "../../helpers/order";
import { tasksStore } from "../../stores/tasksStore";
import { QuickAdd } from "../board/WeekBoard";
import { TaskCard } from "../cards/TaskCard";

// The open tasks of one project (or of no project), in list order, reordered by drag.
export function ProjectTasks({ projectId, openTask }: { projectId: string | null; openTask: (id: string) => void }) {
  const all = useStore(tasksStore, (s) => s.tasks);
  const list = useMemo(
    () => all.filter((t) => t.status === "todo" && (t.project_id ?? null) === projectId).sort(byOrder),
    [all, projectId],
  );
  const zone = projectZone(projectId);
  const data: DragData = { surface: "project", projectId, list };

  return (
    <section className="project-tasks" aria-label="Project tasks">
      <h2 className="list-heading">
        Tasks <span className="muted">{list.length}</span>
      </h2>
      <QuickAdd label="Add a task" onAdd={(title) => void tasksStore.getState().add({ title, project_id: projectId })} />
      {list.length === 0 ? (
        <EmptyState icon="list" title="No tasks yet" text="Add a task to get started." />
      ) : (
        <DropList
          zone={zone}
          data={data}
          label="Project tasks list"
          estimate={96}
          renderCard={(task) => (
            <TaskCard
              key={task.id}
              task={task}
              zone={zone}
              data={data}
              heading={task.scheduled_date !== null ? <span className="muted task-day">{task.scheduled_date}</span> : undefined}
              onComplete={() => void tasksStore.getState().complete(task.id)}
              onOpen={() => openTask(task.id)}
            />
          )}
        />
      )}
    </section>
  );
}

export function NoProjectPage({ openTask }: { openTask: (id: string) => void }) {
  return (
    <section className="view project-page no-project-page" aria-label="No project">
      <header className="project-intro">
        <h1>No project</h1>
        <p className="muted">A place for tasks that stand on their own.</p>
      </header>
      <ProjectTasks projectId={null} openTask={openTask} />
    </section>
  );
}
