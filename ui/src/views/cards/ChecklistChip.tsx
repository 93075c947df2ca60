import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { BoardTask, ChecklistItem } from "../../bridge/types";
import { useStore } from "zustand";
import { dragState } from "../../dnd/dragState";
import { tasksStore } from "../../stores/tasksStore";
import { weekBoardStore } from "../../stores/weekBoardStore";

const CLOSE_DELAY_MS = 120;
const FOCUSABLE = "button:not(:disabled), input:not(:disabled)";

interface Place {
  left: number;
  top: number;
  width: number;
}

// The checklist of a board card: a count on the card, the items in a popover on hover or focus.
export function ChecklistChip({ task }: { task: BoardTask }) {
  const dragging = useStore(dragState, (s) => s.dragging);
  const chip = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pointerInside = useRef(false);
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<ChecklistItem[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [place, setPlace] = useState<Place | null>(null);
  const loadId = useRef(0);

  const load = useCallback(() => {
    const id = ++loadId.current;
    setLoading(true);
    setError(null);
    setLoadFailed(false);
    api.taskChecklist(task.id).then(
      (list) => {
        if (id !== loadId.current) return;
        setItems(list);
        setLoading(false);
      },
      (e) => {
        if (id !== loadId.current) return;
        setError(errorText(e));
        setLoadFailed(true);
        setLoading(false);
      },
    );
  }, [task.id]);

  const show = () => {
    clearTimeout(closeTimer.current);
    if (dragging || open) return;
    setOpen(true);
    if (!saving) load();
  };
  const close = useCallback(() => {
    clearTimeout(closeTimer.current);
    setOpen(false);
  }, []);

  // A drag closes it.
  useEffect(() => {
    if (dragging) close();
  }, [dragging, close]);
  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const leave = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => {
      const focusInside =
        chip.current?.contains(document.activeElement) || panel.current?.contains(document.activeElement);
      if (!pointerInside.current && !focusInside) setOpen(false);
    }, CLOSE_DELAY_MS);
  };

  const position = useCallback(() => {
    const c = chip.current?.getBoundingClientRect();
    if (!c) return;
    const width = Math.min(300, window.innerWidth - 16);
    const height = Math.min(panel.current?.offsetHeight ?? 200, window.innerHeight - 16);
    setPlace({
      width,
      left: Math.max(8, Math.min(c.left, window.innerWidth - width - 8)),
      top: Math.max(8, Math.min(c.bottom + 6, window.innerHeight - height - 8)),
    });
  }, []);

  useLayoutEffect(() => {
    if (!open) return;
    position();
    window.addEventListener("resize", position);
    window.addEventListener("scroll", position, true);
    return () => {
      window.removeEventListener("resize", position);
      window.removeEventListener("scroll", position, true);
    };
  }, [open, position, items, loading, error]);

  async function toggle(item: ChecklistItem, done: boolean) {
    if (saving || loading || !items) return;
    const before = items;
    setItems(items.map((i) => (i.id === item.id ? { ...i, done } : i)));
    setSaving(true);
    setError(null);
    try {
      const saved = await api.checklistItemSetDone(item.id, done);
      setItems((list) => (list ?? []).map((i) => (i.id === saved.id ? saved : i)));
      void tasksStore.getState().refresh();
      void weekBoardStore.getState().refresh();
    } catch (e) {
      setItems(before);
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  }

  const counted = (open || saving) && items !== null;
  const done = counted ? items.filter((i) => i.done).length : task.checklist_done;
  const total = counted ? items.length : task.checklist_total;

  function onChipKey(e: KeyboardEvent) {
    if (e.key === "Escape" && open) {
      e.stopPropagation();
      close();
    } else if (e.key === "Tab" && !e.shiftKey && open) {
      const first = panel.current?.querySelector<HTMLElement>(FOCUSABLE);
      if (first) {
        e.preventDefault();
        first.focus();
      }
    }
  }

  function onPanelKey(e: KeyboardEvent) {
    if (e.key === "Escape") {
      e.stopPropagation();
      close();
      chip.current?.focus();
      return;
    }
    if (e.key !== "Tab") return;
    const controls = [...(panel.current?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? [])];
    const at = controls.indexOf(document.activeElement as HTMLElement);
    if ((e.shiftKey && at === 0) || (!e.shiftKey && at === controls.length - 1)) {
      e.preventDefault();
      close();
      chip.current?.focus();
    }
  }

  return (
    <span
      className="checklist-control"
      data-task-control=""
      onPointerEnter={() => {
        pointerInside.current = true;
        show();
      }}
      onPointerLeave={() => {
        pointerInside.current = false;
        leave();
      }}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
    >
      <button
        ref={chip}
        type="button"
        className="checklist-chip"
        aria-label={`Checklist for ${task.title}: ${done}/${total} done`}
        aria-haspopup="dialog"
        aria-expanded={open}
        onFocus={show}
        onBlur={leave}
        onKeyDown={onChipKey}
      >
        ☑ {done}/{total}
      </button>
      {!open && error !== null && <span className="field-error">{error}</span>}
      {open &&
        createPortal(
          <div
            ref={panel}
            className="checklist-popover"
            role="dialog"
            aria-label={`Checklist for ${task.title}`}
            data-task-control=""
            style={place ? { left: place.left, top: place.top, width: place.width } : { visibility: "hidden" }}
            onPointerEnter={() => {
              pointerInside.current = true;
              clearTimeout(closeTimer.current);
            }}
            onPointerLeave={() => {
              pointerInside.current = false;
              leave();
            }}
            onFocus={() => clearTimeout(closeTimer.current)}
            onBlur={leave}
            onKeyDown={onPanelKey}
            onPointerDown={(e) => e.stopPropagation()}
            onClick={(e) => e.stopPropagation()}
          >
            <p className="section-label">Checklist</p>
            {loading && (
              <p role="status" className="muted">
                Loading checklist…
              </p>
            )}
            {!loading && !loadFailed && items !== null && (
              <ul className="checklist-items">
                {items.map((item) => (
                  <li key={item.id}>
                    <label className="check-row">
                      {/* Not disabled while saving: the focus would drop to the page and close the popover. */}
                      <input
                        type="checkbox"
                        checked={item.done}
                        aria-disabled={saving || undefined}
                        onChange={(e) => void toggle(item, e.target.checked)}
                      />
                      <span className={item.done ? "done-text" : undefined}>{item.text}</span>
                    </label>
                  </li>
                ))}
              </ul>
            )}
            {error !== null && (
              <>
                <p role="alert" className="error">
                  {error}
                </p>
                {loadFailed && (
                  <button type="button" onClick={load}>
                    Retry checklist
                  </button>
                )}
              </>
            )}
          </div>,
          document.body,
        )}
    </span>
  );
}
