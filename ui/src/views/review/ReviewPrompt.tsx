import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import type { ReviewAction, Task } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import { projectColorVars } from "../../helpers/colors";
import { addDays, noonOf, todayText } from "../../helpers/dates";
import { whileVisible } from "../../helpers/order";
import { projectsStore } from "../../stores/projectsStore";
import { reviewStore } from "../../stores/reviewStore";
import { sessionStore } from "../../stores/sessionStore";
import { ErrorText } from "../../components/ErrorText";
import { localText, NUMERIC_DATE } from "../../helpers/localFormat";

const ACTIONS: [ReviewAction, string][] = [
  ["today", "Bring to today"],
  ["leave", "Leave"],
  ["unschedule", "Unschedule"],
];

// The daily review of unfinished tasks from earlier days.
export function ReviewPrompt() {
  const tasks = useStore(reviewStore, (s) => s.tasks);
  const error = useStore(reviewStore, (s) => s.error);
  const state = useStore(sessionStore, (s) => s.snapshot?.state ?? null);
  const pending = useStore(sessionStore, (s) => s.pending);

  useEffect(() => whileVisible(() => void reviewStore.getState().check()), []);
  useEffect(() => {
    if (document.visibilityState === "visible") void reviewStore.getState().check();
  }, [state, pending]);

  if (state !== "idle" || pending) return null;
  if (tasks.length > 0) {
    return (
      <Overlay label="Review unfinished tasks" onDismiss={() => reviewStore.getState().later()}>
        <ReviewDialog key={tasks.map((t) => t.id).join(",")} tasks={tasks} />
      </Overlay>
    );
  }
  if (error !== null) {
    return (
      <div className="board-toast error" role="alert">
        <span>{error}</span>
        <button type="button" onClick={() => void reviewStore.getState().check()}>
          Retry review
        </button>
      </div>
    );
  }
  return null;
}

function dayText(day: string, yesterday: string): string {
  if (day === yesterday) return "Yesterday";
  return localText(noonOf(day), { weekday: "short", day: "numeric", month: "short" });
}

// The texts of each day in the list, made once per day rather than once per row: a review
// can hold hundreds of tasks over a few days.
function dayTexts(tasks: Task[], yesterday: string): Map<string, { text: string; title: string }> {
  const texts = new Map<string, { text: string; title: string }>();
  for (const t of tasks) {
    const day = t.scheduled_date;
    if (day && !texts.has(day)) texts.set(day, { text: dayText(day, yesterday), title: localText(noonOf(day), NUMERIC_DATE) });
  }
  return texts;
}

function ReviewDialog({ tasks }: { tasks: Task[] }) {
  const applying = useStore(reviewStore, (s) => s.applying);
  const error = useStore(reviewStore, (s) => s.error);
  const projects = useStore(projectsStore, (s) => s.projects);
  const [choices, setChoices] = useState<Record<string, ReviewAction>>(() =>
    Object.fromEntries(tasks.map((t) => [t.id, "today" as const])),
  );
  const one = tasks.length === 1;
  const yesterday = addDays(todayText(), -1);
  const days = useMemo(() => dayTexts(tasks, yesterday), [tasks, yesterday]);
  const byId = useMemo(() => new Map(projects.map((p) => [p.id, p])), [projects]);

  function submit(e: FormEvent) {
    e.preventDefault();
    void reviewStore.getState().apply(tasks.map((t) => ({ task_id: t.id, action: choices[t.id] ?? "today" })));
  }

  return (
    <form className="editor review-dialog" onSubmit={submit}>
      <h2>
        Unfinished tasks <span className="badge">{tasks.length}</span>
      </h2>
      <p className="muted">
        {one ? "This task was" : "These tasks were"} planned for an earlier day. Choose what to do with {one ? "it" : "each one"}.
      </p>
      <ul className="review-list">
        {tasks.map((t) => {
          const project = t.project_id ? byId.get(t.project_id) : undefined;
          const day = t.scheduled_date ? days.get(t.scheduled_date) : undefined;
          return (
            <li key={t.id} className="review-row">
              <div className="review-task">
                <span className="review-title">{t.title}</span>
                <span className="review-meta muted">
                  <span className="project-dot" style={projectColorVars(project?.color)} />
                  {project ? project.name : "No project"}
                  {t.scheduled_date && day && (
                    <>
                      {" · "}
                      <time dateTime={t.scheduled_date} title={day.title}>
                        {day.text}
                      </time>
                    </>
                  )}
                </span>
              </div>
              <div className="segmented" role="group" aria-label={`Plan for ${t.title}`}>
                {ACTIONS.map(([action, text]) => (
                  <button
                    key={action}
                    type="button"
                    aria-pressed={choices[t.id] === action}
                    disabled={applying}
                    onClick={() => setChoices({ ...choices, [t.id]: action })}
                  >
                    {text}
                  </button>
                ))}
              </div>
            </li>
          );
        })}
      </ul>
      <ErrorText error={error} />
      <div className="dialog-actions">
        <button type="button" disabled={applying} onClick={() => reviewStore.getState().later()}>
          Later
        </button>
        <button type="submit" className="primary" disabled={applying}>
          {applying ? "Applying…" : "Apply"}
        </button>
      </div>
    </form>
  );
}
