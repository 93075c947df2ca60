import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { onFileDrop } from "../../bridge/shell";
import type { LaunchResult } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { entryKindLine, entryName, mergeEntries, type WorkspaceEntry } from "../../helpers/entries";
import { launchSummary } from "../../helpers/launch";
import { tasksStore } from "../../stores/tasksStore";
import { AddDialog } from "./AddDialog";
import { ItemEditor } from "./ItemEditor";
import { ItemIcon } from "./ItemIcon";
import { droppedEntries, entryTooltip, openTitle, sharedTitle, statusPill } from "./workspaceModel";

const NO_RESULTS: LaunchResult[] = [];

// The list of things that open together for a task or a project. The owner keeps the
// list and saves it; this section edits it and opens what was saved.
export function WorkspaceSection({
  taskId,
  items,
  dirty,
  onChange,
  onOpen,
  opening,
  results,
  statuses,
  onEditInProject,
  projectName,
  refused,
}: {
  taskId?: string;
  items: readonly WorkspaceEntry[];
  dirty: boolean;
  onChange: (entries: WorkspaceEntry[]) => void;
  onOpen?: () => void;
  opening?: boolean;
  results?: readonly LaunchResult[] | null;
  statuses?: Record<string, string>;
  onEditInProject?: () => void;
  projectName?: string | null;
  // The entry a refused save is about.
  refused?: string | null;
}) {
  const storeOpening = useStore(tasksStore, (s) => (taskId ? s.opening[taskId] === true : false));
  const storeResults = useStore(tasksStore, (s) => (taskId ? s.results[taskId] : undefined));
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<{ entry: WorkspaceEntry; adding: boolean } | null>(null);
  const [dropOver, setDropOver] = useState(false);
  const section = useRef<HTMLElement>(null);

  // The drop handler reads the newest list, action and dialog state.
  const latest = useRef({ items, onChange, adding });
  latest.current = { items, onChange, adding };

  useEffect(() => {
    let live = true;
    let release: (() => void) | null = null;
    const inside = (position: { x: number; y: number } | null) => {
      if (!position) return false;
      const ratio = window.devicePixelRatio || 1;
      const el = document.elementFromPoint(position.x / ratio, position.y / ratio);
      if (!el) return false;
      if (section.current?.contains(el)) return true;
      return latest.current.adding && el.closest(".add-panel") !== null;
    };
    onFileDrop((e) => {
      if (!live) return;
      if (e.type === "leave") {
        setDropOver(false);
        return;
      }
      if (e.type === "enter" || e.type === "over") {
        setDropOver(inside(e.position));
        return;
      }
      setDropOver(false);
      if (!inside(e.position)) return;
      const added = droppedEntries(e.paths);
      if (added.length === 0) return;
      latest.current.onChange(mergeEntries(latest.current.items, added));
      setAdding(false);
    }).then(
      (unlisten) => {
        if (live) release = unlisten;
        else unlisten();
      },
      () => undefined,
    );
    return () => {
      live = false;
      release?.();
    };
  }, []);

  const shownOpening = opening ?? storeOpening;
  const shownResults = results ?? storeResults ?? NO_RESULTS;
  const readOnly = items.filter((e) => e.read_only);
  const own = items.filter((e) => !e.read_only);
  const enabled = items.filter((e) => e.enabled).length;
  const primary = taskId === undefined;

  function open() {
    if (onOpen) onOpen();
    else if (taskId) void tasksStore.getState().openWorkspace(taskId);
  }

  const replace = (entry: WorkspaceEntry) => onChange(replaceEntry(items, entry));

  const row = (e: WorkspaceEntry) => {
    const name = entryName(e);
    const pill = statuses && e.item_id !== null && e.enabled ? statusPill(statuses[e.item_id]) : null;
    return (
      <li key={e.key} className={`ws-row${e.enabled ? "" : " off"}${e.key === refused ? " refused" : ""}`}>
        <input
          type="checkbox"
          role="switch"
          className="switch"
          checked={e.enabled}
          disabled={e.read_only}
          aria-label={`Include ${name}`}
          title={e.enabled ? "Opens with the workspace" : "Skipped when opening the workspace"}
          onChange={(ev) => replace({ ...e, enabled: ev.target.checked })}
        />
        <ItemIcon entry={e} />
        <span className="ws-text" title={entryTooltip(e)}>
          <span className="ws-name truncate">{name}</span>
          <span className="muted small truncate">{entryKindLine(e)}</span>
        </span>
        {pill && (
          <span className={pill.className} title={pill.title}>
            {pill.text}
          </span>
        )}
        {e.used_in >= 2 && (
          <span className="badge" title={sharedTitle(e.used_in)}>
            Shared
          </span>
        )}
        {!e.read_only && (
          <span className="ws-actions">
            <button type="button" className="small-button" aria-label={`Edit ${name}`} onClick={() => setEditing({ entry: e, adding: false })}>
              Edit
            </button>
            <button
              type="button"
              className="danger small-button"
              aria-label={`Remove ${name}`}
              onClick={() => onChange(items.filter((x) => x.key !== e.key))}
            >
              Remove
            </button>
          </span>
        )}
      </li>
    );
  };

  return (
    <section ref={section} className={`workspace${dropOver ? " drop-target" : ""}`} aria-label="Workspace">
      <div className="ws-head">
        <h2>
          Workspace <span className="muted">{items.length}</span>
        </h2>
        {enabled < items.length && (
          <span className="muted small">
            {enabled} of {items.length} will open
          </span>
        )}
        <span className="spacer" />
        <button type="button" onClick={() => setAdding(true)}>
          <Icon name="plus" />
          Add
        </button>
        <button
          type="button"
          className={primary ? "primary" : undefined}
          disabled={dirty || enabled === 0 || shownOpening}
          title={openTitle(dirty)}
          onClick={open}
        >
          {shownOpening ? "Opening…" : "Open workspace"}
        </button>
      </div>
      {items.length === 0 && (
        <p className="ws-empty muted">
          Nothing here yet. Use <b>Add</b>, or drop files and folders here.
        </p>
      )}
      {readOnly.length > 0 && (
        <details className="ws-group" open>
          <summary>
            <span className="ws-group-name">
              <Icon name="chevron" size={14} className="ws-chevron" />
              From {projectName ?? "project"} <span className="muted">{readOnly.length}</span>
            </span>
            {onEditInProject && (
              <button
                type="button"
                className="link-button"
                onClick={(ev) => {
                  ev.preventDefault();
                  ev.stopPropagation();
                  onEditInProject();
                }}
              >
                Edit in project
              </button>
            )}
          </summary>
          <ul className="ws-list">{readOnly.map(row)}</ul>
        </details>
      )}
      {readOnly.length > 0 && own.length > 0 && <h3 className="ws-group-title">This task</h3>}
      {own.length > 0 && <ul className="ws-list">{own.map(row)}</ul>}
      {dirty && <p className="muted small">Unsaved changes. Save to open the workspace.</p>}
      {shownResults.length > 0 && (
        <p className="muted result" role="status" title={launchSummary(shownResults)}>
          {launchSummary(shownResults)}
        </p>
      )}
      {adding && (
        <AddDialog
          entries={items}
          onClose={() => setAdding(false)}
          onAdd={(added) => {
            onChange(mergeEntries(items, added));
            setAdding(false);
          }}
          onNewItem={(entry) => {
            setAdding(false);
            setEditing({ entry, adding: true });
          }}
        />
      )}
      {editing && (
        <ItemEditor
          key={editing.entry.key}
          entry={editing.entry}
          adding={editing.adding}
          onCancel={() => setEditing(null)}
          onDone={(entry) => {
            onChange(editing.adding ? mergeEntries(items, [entry]) : replaceEntry(items, entry));
            setEditing(null);
          }}
        />
      )}
    </section>
  );
}

function replaceEntry(items: readonly WorkspaceEntry[], entry: WorkspaceEntry): WorkspaceEntry[] {
  return items.map((e) => (e.key === entry.key ? entry : e));
}
