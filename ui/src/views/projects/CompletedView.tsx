import { useStore } from "zustand";
import { EmptyState } from "../../components/EmptyState";
import { WindowedList } from "../../components/WindowedList";
import { useToday } from "../../helpers/useToday";
import { tasksStore } from "../../stores/tasksStore";
import { completionTimeText, groupCompleted } from "./projectModel";

// Tasks completed in the last 30 days (and older pages on request), by when. Only the
// rows near the scrolled-to part are drawn: a busy month holds tens of thousands.
export function CompletedView({ openTask }: { openTask: (id: string) => void }) {
  const completed = useStore(tasksStore, (s) => s.completed);
  const loadingOlder = useStore(tasksStore, (s) => s.loadingOlder);
  const today = useToday();
  const groups = groupCompleted(completed, today);

  return (
    <section className="view completed" aria-label="Completed">
      <h1 className="visually-hidden">Completed</h1>
      <div className="section-head">
        <h2 className="view-title">Completed</h2>
      </div>
      {completed.length === 0 && (
        <EmptyState icon="check" title="Nothing completed yet" text="Tasks you tick off will show up here." />
      )}
      {groups.map((g) => (
        <section key={g.name} className="completed-group" aria-label={g.name}>
          <h3 className="list-heading">
            {g.name} <span className="muted">{g.tasks.length}</span>
          </h3>
          <WindowedList
            className="task-list"
            items={g.tasks}
            renderRow={(t) => (
              <li key={t.id} className="task-row completed-row">
                <div className="task-main">
                  <button type="button" className="task-title done" title={t.title} onClick={() => openTask(t.id)}>
                    {t.title}
                  </button>
                  <span className="muted nowrap">{completionTimeText(t.completed_at, today)}</span>
                  <button
                    type="button"
                    className="small-button"
                    onClick={() => void tasksStore.getState().uncomplete(t.id)}
                  >
                    Undo
                  </button>
                </div>
              </li>
            )}
          />
        </section>
      ))}
      <button
        type="button"
        className="show-older"
        disabled={loadingOlder}
        onClick={() => void tasksStore.getState().showOlder()}
      >
        {loadingOlder ? "Loading…" : "Show older"}
      </button>
    </section>
  );
}
