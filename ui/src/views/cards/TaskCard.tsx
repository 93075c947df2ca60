import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { BoardTask, Task, WorkspaceItem } from "../../bridge/types";
import { dragState } from "../../dnd/dragState";
import { isControlTarget, type DragData } from "../../dnd/rules";
import { launchSummary } from "../../helpers/launch";
import { repeatRuleText } from "../../helpers/repeat";
import { tasksStore } from "../../stores/tasksStore";
import { ChecklistChip } from "./ChecklistChip";
import { StartControls } from "./StartControls";

const COMPLETE_AFTER_MS = 450;
const COMPLETING_MS = 3_000;

const STATUS_TEXT: Record<string, string> = {
  checking: "Checking…",
  open: "Open",
  not_open: "Not open",
  unknown: "Can't tell if this is open (the app does not show what it has open)",
};

const EMPTY: WorkspaceItem[] = [];

function isBoardTask(task: Task): task is BoardTask {
  return "checklist_total" in task;
}

export interface TaskCardProps {
  task: Task | BoardTask;
  zone: string;
  data: DragData;
  heading?: ReactNode;
  footer?: ReactNode;
  onComplete: () => void;
  onOpen: () => void;
}

// One task in any list of the main window: a sortable card.
export function TaskCard({ task, zone, data, heading, footer, onComplete, onOpen }: TaskCardProps) {
  const [completing, setCompleting] = useState(false);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const dragging = useStore(dragState, (s) => s.dragging);
  const open = task.status === "todo";
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const latest = useRef(onComplete);
  latest.current = onComplete;

  const complete = useCallback(() => {
    if (!open) {
      latest.current();
      return;
    }
    if (completing) return; // a second click within the animation
    setCompleting(true);
    timers.current.push(setTimeout(() => latest.current(), COMPLETE_AFTER_MS));
    timers.current.push(setTimeout(() => setCompleting(false), COMPLETING_MS));
  }, [open, completing]);

  // Kept while only the drag around the card changes, so a drag re-renders no card content.
  const content = useMemo(
    () => <CardContent task={task} surface={data.surface} heading={heading} footer={footer} completing={completing} onComplete={complete} />,
    [task, data.surface, heading, footer, completing, complete],
  );
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: `${zone}:${task.id}`,
    data: { ...data, task, preview: content },
    disabled: !open,
    animateLayoutChanges: () => false,
  });
  // The card stays a list item that takes the focus: a button role would make its own
  // controls nested buttons, and the list would hold no items.
  const { role: _role, "aria-pressed": _pressed, ...focusAttributes } = attributes;

  const classes = ["task-row", "task-card"];
  if (isDragging) classes.push("dragging");
  if (!open) classes.push("completed-card");
  if (completing) classes.push("completing");

  return (
    <li
      ref={setNodeRef}
      {...focusAttributes}
      className={classes.join(" ")}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      data-task-id={task.id}
      data-task-zone={zone}
      aria-label={`${task.title}. ${open ? "Drag to move, or press Enter to edit" : "Press Enter for details"}`}
      onPointerDown={(e) => {
        if (isControlTarget(e.target, e.currentTarget)) return;
        listeners?.onPointerDown?.(e);
      }}
      onKeyDown={(e) => {
        if (isControlTarget(e.target, e.currentTarget)) return;
        if (e.key === "Enter" && !dragging) {
          e.preventDefault();
          onOpen();
          return;
        }
        listeners?.onKeyDown?.(e);
      }}
      onClick={(e) => {
        if (isControlTarget(e.target, e.currentTarget) || dragging) return;
        onOpen();
      }}
    >
      {content}
    </li>
  );
}

const CardContent = memo(function CardContent({
  task,
  surface,
  heading,
  footer,
  completing,
  onComplete,
}: {
  task: Task | BoardTask;
  surface: string;
  heading?: ReactNode;
  footer?: ReactNode;
  completing: boolean;
  onComplete: () => void;
}) {
  const entries = useStore(tasksStore, (s) => s.workspaces[task.id] ?? EMPTY);
  const statuses = useStore(tasksStore, (s) => s.statuses);
  const results = useStore(tasksStore, (s) => s.results[task.id]);
  const opening = useStore(tasksStore, (s) => s.opening[task.id] === true);
  const open = task.status === "todo";
  const board = surface === "board";
  const rule = isBoardTask(task) ? task.recurrence_rule : null;

  const box = (
    <input
      type="checkbox"
      className="complete-box"
      checked={!open || completing}
      aria-label={open ? `Complete ${task.title}` : `Reopen ${task.title}`}
      onChange={onComplete}
    />
  );
  const title = (
    <span className="task-title" title={task.title}>
      {task.title}
    </span>
  );
  const repeat = rule && (
    <span className="recurrence-icon muted" role="img" title={repeatRuleText(rule)} aria-label={repeatRuleText(rule)}>
      ↻
    </span>
  );
  const workspace = entries.length > 0 && (
    <button
      type="button"
      className={board ? "open-workspace icon-button" : "open-workspace"}
      aria-label={board ? `Open workspace for ${task.title}` : undefined}
      title={board ? `Open workspace for ${task.title}` : undefined}
      disabled={opening}
      onClick={() => void tasksStore.getState().openWorkspace(task.id)}
    >
      {board ? <ScreenIcon /> : opening ? "Opening…" : "Open workspace"}
    </button>
  );
  const pickup = task.next_step && (
    <p className="pickup" title={task.next_step}>
      <span className="muted">Where to pick up:</span> {task.next_step}
    </p>
  );
  const result = results && results.length > 0 && (
    <p className="muted result" role="status" title={launchSummary(results)}>
      {launchSummary(results)}
    </p>
  );
  const start = open && <StartControls task={task} compact />;

  if (board) {
    const checklist = isBoardTask(task) && task.checklist_total > 0;
    return (
      <>
        <div className="board-card-meta">
          {heading}
          {task.planned_minutes !== null && <span className="planned">{task.planned_minutes} min</span>}
        </div>
        <div className="task-main">
          {box}
          {title}
          {repeat}
        </div>
        {pickup}
        {task.notes !== null && task.notes.trim() !== "" && (
          <p className="board-notes muted" title={task.notes}>
            {task.notes}
          </p>
        )}
        {result}
        {(footer || checklist || start || workspace) && (
          <div className="board-card-footer">
            <div className="board-card-details">
              {footer}
              {checklist && <ChecklistChip task={task as BoardTask} />}
            </div>
            <div className="board-card-actions">
              {start}
              {workspace}
            </div>
          </div>
        )}
      </>
    );
  }

  return (
    <>
      {heading}
      <div className="task-main">
        {box}
        {title}
        {repeat}
        {task.planned_minutes !== null && <span className="muted planned">{task.planned_minutes} min</span>}
        {(workspace || start) && (
          <span className="task-actions">
            {workspace}
            {start}
          </span>
        )}
      </div>
      {pickup}
      {entries.length > 0 && (
        <ul className="row-items">
          {entries.map((e) => {
            const status = statuses[`${task.id}:${e.id}`] ?? "checking";
            return (
              <li key={e.id} title={[e.app_path, e.target].filter(Boolean).join("  ")}>
                <span className={`dot ${status}`} title={STATUS_TEXT[status]} aria-label={STATUS_TEXT[status]} role="img">
                  {status === "unknown" ? "?" : ""}
                </span>
                <span className="item-name">{e.name}</span>
              </li>
            );
          })}
        </ul>
      )}
      {result}
      {footer}
    </>
  );
});

// A small screen: the board's open-workspace button.
function ScreenIcon() {
  return (
    <svg className="icon" width={15} height={15} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.75} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <rect x="3.5" y="4.5" width="17" height="11.5" rx="2" />
      <path d="M9 20h6M12 16v4" />
    </svg>
  );
}
