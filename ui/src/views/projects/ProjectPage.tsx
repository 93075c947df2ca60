import { useCallback, useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { LaunchRecord, Project, WorkspaceItem } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { MenuButton } from "../../components/MenuButton";
import { Overlay } from "../../components/Overlay";
import { PROJECT_COLORS, projectColorVars } from "../../helpers/colors";
import { entriesChanged, entryComplete, entryFromItem, entryInput, repeatedEntry, SAME_ITEM_TWICE, type WorkspaceEntry } from "../../helpers/entries";
import { launchesStore } from "../../stores/launchesStore";
import { projectsStore } from "../../stores/projectsStore";
import { tasksStore } from "../../stores/tasksStore";
import { WorkspaceSection } from "../workspace/WorkspaceSection";
import { commitNameNotes } from "./projectModel";
import { ProjectTasks } from "./ProjectTasks";
import { ErrorText } from "../../components/ErrorText";

const POLL_MS = 5_000;
const PALETTE = Object.keys(PROJECT_COLORS);

// One project: colour, name and notes edited in place, its tasks, and its workspace.
export function ProjectPage({
  project,
  launch,
  openTask,
  onDeleted,
}: {
  project: Project;
  launch: LaunchRecord | null;
  openTask: (id: string) => void;
  onDeleted: () => void;
}) {
  const storeBusy = useStore(projectsStore, (s) => s.busy);
  const storeError = useStore(projectsStore, (s) => s.error);
  const tasks = useStore(tasksStore, (s) => s.tasks);
  const [name, setName] = useState(project.name);
  const [notes, setNotes] = useState(project.notes ?? "");
  const [saved, setSaved] = useState<WorkspaceItem[] | null>(null);
  const [entries, setEntries] = useState<WorkspaceEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [opening, setOpening] = useState(false);
  const [lastLaunch, setLastLaunch] = useState<LaunchRecord | null>(null);
  const [statuses, setStatuses] = useState<Record<string, string>>({});
  const live = useRef(true);

  const busy = storeBusy || saving;
  const dirty = saved !== null && entriesChanged(entries, saved);
  const results =
    launch && lastLaunch && launch.launch_id === lastLaunch.launch_id ? launch.results : (lastLaunch?.results ?? null);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Loaded when shown and whenever the task list changes, unless there are unsaved edits.
  const dirtyNow = useRef(dirty);
  dirtyNow.current = dirty;
  useEffect(() => {
    if (dirtyNow.current) return;
    let current = true;
    api.projectWorkspaceGet(project.id).then(
      (items) => {
        if (!current || !live.current || dirtyNow.current) return;
        setSaved(items);
        setEntries(items.map(entryFromItem));
      },
      (e) => current && live.current && setError(errorText(e)),
    );
    return () => {
      current = false;
    };
  }, [project.id, tasks]);

  // Item status: at once, on focus and every 5 s while visible; one request at a time.
  const polling = useRef(false);
  const poll = useCallback(() => {
    if (polling.current || document.visibilityState === "hidden") return;
    polling.current = true;
    api
      .itemsStatus([], [project.id])
      .then(
        (answer) => {
          if (!live.current) return;
          const next: Record<string, string> = {};
          for (const s of answer) if (s.project_id === project.id) next[s.item_id] = s.status;
          setStatuses(next);
        },
        (e) => live.current && setError(errorText(e)),
      )
      .finally(() => {
        polling.current = false;
      });
  }, [project.id]);

  useEffect(() => {
    poll();
    const timer = setInterval(poll, POLL_MS);
    window.addEventListener("focus", poll);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", poll);
    };
  }, [poll, saved, results]);

  // Leaving one field for the other commits twice in a row; the second waits for the
  // first, so neither is refused by the busy store.
  const fields = useRef({ name, notes });
  fields.current = { name, notes };
  const committing = useRef(false);
  const commitAgain = useRef(false);
  async function commit() {
    if (committing.current) {
      commitAgain.current = true;
      return;
    }
    committing.current = true;
    try {
      do {
        commitAgain.current = false;
        const current = projectsStore.getState().projects.find((p) => p.id === project.id) ?? project;
        const outcome = commitNameNotes(fields.current.name, fields.current.notes, current);
        if (outcome === null) continue;
        if ("restoreName" in outcome) {
          fields.current = { ...fields.current, name: outcome.restoreName };
          setName(outcome.restoreName);
          continue;
        }
        setName(outcome.patch.name);
        await projectsStore.getState().update(project.id, outcome.patch);
      } while (commitAgain.current && live.current);
    } finally {
      committing.current = false;
    }
  }

  async function save() {
    if (busy) return;
    setSaving(true);
    setError(null);
    setSaveError(null);
    try {
      const items = await api.projectWorkspaceSave(project.id, entries.map(entryInput));
      if (!live.current) return;
      setSaved(items);
      setEntries(items.map(entryFromItem));
      setLastLaunch(null);
      void tasksStore.getState().refresh();
    } catch (e) {
      // Shown by the button that was pressed: the page's error line is far above.
      if (live.current) setSaveError(errorText(e));
    } finally {
      if (live.current) setSaving(false);
    }
  }

  async function open() {
    if (opening) return;
    setOpening(true);
    setError(null);
    try {
      const record = await api.projectWorkspaceOpen(project.id);
      if (!live.current) return;
      setLastLaunch(record);
      launchesStore.getState().accept(record);
    } catch (e) {
      if (live.current) setError(errorText(e));
    } finally {
      if (live.current) setOpening(false);
    }
  }

  const archived = project.status === "archived";
  const shownError = error ?? storeError;

  return (
    <section className="view project-page" aria-label={project.name} style={projectColorVars(project.color)}>
      <header className="project-heading">
        {/* The name shows in its field; the page's heading names the project for those who read by headings. */}
        <h1 className="visually-hidden">{project.name}</h1>
        <MenuButton label="Project colour" className="color-menu" trigger={<span className="project-dot big-dot" />}>
          {(close) => (
            <fieldset className="color-picker">
              <legend className="section-label">Project colour</legend>
              <div className="swatches">
                {PALETTE.map((key) => (
                  <button
                    key={key}
                    type="button"
                    className="color-swatch"
                    style={projectColorVars(key)}
                    aria-label={key}
                    title={key}
                    aria-pressed={project.color === key}
                    disabled={busy}
                    onClick={() => {
                      close();
                      void projectsStore.getState().update(project.id, { color: key });
                    }}
                  />
                ))}
              </div>
            </fieldset>
          )}
        </MenuButton>
        <input
          type="text"
          className="title-input"
          aria-label="Project name"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onBlur={() => void commit()}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              e.currentTarget.blur();
            }
          }}
        />
        {archived && <span className="muted">(archived project)</span>}
        <MenuButton label="Project actions" className="actions-menu" trigger={<Icon name="more" />}>
          {(close) => (
            <div className="menu-items" role="menu">
              <button
                type="button"
                role="menuitem"
                disabled={busy}
                onClick={() => {
                  close();
                  void projectsStore.getState().update(project.id, { status: archived ? "active" : "archived" });
                }}
              >
                {archived ? "Unarchive" : "Archive"}
              </button>
              <button
                type="button"
                role="menuitem"
                className="danger"
                onClick={() => {
                  close();
                  projectsStore.setState({ error: null });
                  setDeleting(true);
                }}
              >
                Delete project
              </button>
            </div>
          )}
        </MenuButton>
      </header>
      <textarea
        className="notes-input"
        rows={1}
        aria-label="Project notes"
        placeholder="Add notes about this project…"
        value={notes}
        onChange={(e) => setNotes(e.target.value)}
        onBlur={() => void commit()}
      />
      <ErrorText error={shownError} />

      <ProjectTasks projectId={project.id} openTask={openTask} />

      <section className="project-workspace" aria-label="Project workspace">
        {saved === null ? (
          <p className="muted" role="status">
            Loading workspace…
          </p>
        ) : (
          <>
            <WorkspaceSection
              items={entries}
              dirty={dirty}
              onChange={setEntries}
              onOpen={() => void open()}
              opening={opening}
              results={results}
              statuses={statuses}
              refused={saveError === SAME_ITEM_TWICE ? repeatedEntry(entries) : null}
            />
            {dirty && (
              <div className="ws-save">
                <ErrorText error={saveError} reveal />
                <button type="button" className="primary" disabled={busy || !entries.every(entryComplete)} onClick={() => void save()}>
                  {saving ? "Saving…" : "Save workspace"}
                </button>
              </div>
            )}
          </>
        )}
      </section>

      {deleting && (
        <DeleteProjectDialog
          onClose={() => setDeleting(false)}
          onDelete={async () => {
            if (await projectsStore.getState().remove(project.id)) onDeleted();
          }}
        />
      )}
    </section>
  );
}

function DeleteProjectDialog({ onClose, onDelete }: { onClose: () => void; onDelete: () => Promise<void> }) {
  const busy = useStore(projectsStore, (s) => s.busy);
  const error = useStore(projectsStore, (s) => s.error);
  return (
    <Overlay
      label="Delete project?"
      onDismiss={() => {
        if (!projectsStore.getState().busy) onClose();
      }}
    >
      <div className="editor session-dialog">
        <h2>Delete project?</h2>
        <p>Its tasks are kept without a project.</p>
        <ErrorText error={error} />
        <div className="dialog-actions">
          <button type="button" autoFocus disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="danger" disabled={busy} onClick={() => void onDelete()}>
            Delete project
          </button>
        </div>
      </div>
    </Overlay>
  );
}
