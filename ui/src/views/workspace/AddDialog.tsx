import { useCallback, useEffect, useMemo, useState, type FormEvent } from "react";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import { openDialog } from "../../bridge/shell";
import type { LibraryItem, OpenWindow } from "../../bridge/types";
import { AppIcon } from "../../components/AppIcon";
import { AppPicker } from "../../components/AppPicker";
import { Icon } from "../../components/Icon";
import { Overlay } from "../../components/Overlay";
import { Select } from "../../components/Select";
import {
  changeEntryKind,
  entryFromLibrary,
  entryKindLine,
  newEntry,
  setEntryApp,
  type WorkspaceEntry,
} from "../../helpers/entries";
import { parsePastedTarget } from "../../helpers/paste";
import { fileManagerName, posixPaths } from "../../helpers/paths";
import { ItemIcon } from "./ItemIcon";
import {
  addLabel,
  groupByApp,
  libraryCandidates,
  libraryMatches,
  TABS,
  targetChoices,
  usedInText,
  windowEntry,
  windowMatches,
  windowRows,
  windowRowText,
  type TabKey,
} from "./workspaceModel";
import { ErrorText } from "../../components/ErrorText";

export function AddDialog({
  entries,
  onAdd,
  onClose,
  onNewItem,
}: {
  entries: readonly WorkspaceEntry[];
  onAdd: (added: WorkspaceEntry[]) => void;
  onClose: () => void;
  // "More options": the item editor on a new entry of that kind.
  onNewItem: (entry: WorkspaceEntry) => void;
}) {
  const [tab, setTab] = useState<TabKey>("windows");
  return (
    <Overlay label="Add to workspace" onDismiss={onClose}>
      <div className="editor picker add-panel">
        <h2>Add to workspace</h2>
        <div className="segmented add-tabs" role="tablist" aria-label="Where from">
          {TABS.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              id={`add-tab-${t.key}`}
              aria-selected={tab === t.key}
              aria-controls={`add-tabpanel-${t.key}`}
              onClick={() => setTab(t.key)}
            >
              {t.label}
            </button>
          ))}
        </div>
        <div className="add-tab" role="tabpanel" id={`add-tabpanel-${tab}`} aria-labelledby={`add-tab-${tab}`}>
          {tab === "windows" && <OpenWindowsTab entries={entries} onAdd={onAdd} />}
          {tab === "paste" && <PasteTab onAdd={onAdd} onNewItem={onNewItem} />}
          {tab === "library" && <LibraryTab entries={entries} onAdd={onAdd} />}
        </div>
      </div>
    </Overlay>
  );
}

function OpenWindowsTab({ entries, onAdd }: { entries: readonly WorkspaceEntry[]; onAdd: (added: WorkspaceEntry[]) => void }) {
  const [windows, setWindows] = useState<OpenWindow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [targets, setTargets] = useState<string[]>([]);
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const [editing, setEditing] = useState<Set<number>>(new Set());
  const [search, setSearch] = useState("");
  const [loadId, setLoadId] = useState(0);

  useEffect(() => {
    let live = true;
    api.openWindowsList().then(
      (list) => {
        if (!live) return;
        setWindows(list);
        setTargets(list.map((w) => w.draft.target ?? ""));
      },
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [loadId]);

  function refresh() {
    setWindows(null);
    setError(null);
    setTicked(new Set());
    setEditing(new Set());
    setLoadId((n) => n + 1);
  }

  const rows = useMemo(() => windowRows(windows ?? [], targets, entries), [windows, targets, entries]);
  const listed = rows.filter((r) => windowMatches(r, targets[r.index] ?? "", search));
  const groups = groupByApp(listed);
  const chosen = rows.filter((r) => ticked.has(r.index) && !r.added);

  const toggle = (index: number, on: boolean) => {
    const next = new Set(ticked);
    if (on) next.add(index);
    else next.delete(index);
    setTicked(next);
  };
  const setTarget = (index: number, text: string) => setTargets(targets.map((t, i) => (i === index ? text : t)));

  return (
    <>
      <div className="inline">
        <input
          type="search"
          className="grow"
          placeholder="Search open windows"
          aria-label="Search open windows"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <button type="button" className="icon-button" aria-label="Refresh" title="Look at open windows again" onClick={refresh}>
          <Icon name="refresh" />
        </button>
      </div>
      <p className="muted small">
        Open what you need in other apps, then refresh. Browsers only show the tab you are on in each window.
      </p>
      {windows === null && error === null && (
        <p className="muted" role="status">
          Looking at open windows…
        </p>
      )}
      <ErrorText error={error} />
      {windows !== null && windows.length > 0 && listed.length === 0 && (
        <p className="muted">{search.trim() !== "" ? "No matching windows." : "No open windows found."}</p>
      )}
      {windows !== null && windows.length === 0 && <p className="muted">No open windows found.</p>}
      {groups.map((g) => (
        <section key={g.appPath} className="window-group" aria-label={g.appName}>
          <h3 className="window-group-head">
            <AppIcon path={g.appPath} fallback="app" />
            <span>{g.appName}</span>
          </h3>
          <ul className="window-list">
            {g.rows.map((r) => {
              const target = targets[r.index] ?? "";
              const text = windowRowText(r.window, target);
              const choices = targetChoices(r.window, target);
              const title = r.window.title;
              return (
                <li key={r.index} className={`window-row${r.added ? " added" : ""}`}>
                  <label className="window-check">
                    <input
                      type="checkbox"
                      checked={r.added || ticked.has(r.index)}
                      disabled={r.added}
                      aria-label={`${text.verb} ${text.what}${text.suffix}`}
                      onChange={(e) => toggle(r.index, e.target.checked)}
                    />
                    <span className="window-text">
                      <span>
                        {text.verb} <b>{text.what}</b>
                        {text.suffix}
                      </span>
                      <span className="muted small truncate" title={title}>
                        {r.window.detected ? title : "Can’t tell what’s open in this window, so this only starts the app."}
                      </span>
                    </span>
                  </label>
                  {r.added ? (
                    <span className="badge">Added</span>
                  ) : (
                    r.window.detected?.confidence === "guess" && (
                      <span className="badge warn" title="Worked out from the window title. Check it is the right one.">
                        Best guess
                      </span>
                    )
                  )}
                  {!r.added && r.window.detected && !editing.has(r.index) && (
                    choices.length > 1 ? (
                      <Select
                        className="window-choice"
                        ariaLabel={`Which one for ${title}`}
                        value={target}
                        options={choices.map((c) => ({ value: c, label: c }))}
                        onChange={(v) => setTarget(r.index, v)}
                      />
                    ) : (
                      <button type="button" className="link-button" onClick={() => setEditing(new Set(editing).add(r.index))}>
                        Edit
                      </button>
                    )
                  )}
                  {!r.added && editing.has(r.index) && (
                    <input
                      type="text"
                      className="window-target"
                      aria-label={`Target for ${r.window.app_name}: ${title}`}
                      autoFocus
                      value={target}
                      onChange={(e) => setTarget(r.index, e.target.value)}
                    />
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
      <div className="dialog-actions">
        <button
          type="button"
          className="primary"
          disabled={chosen.length === 0}
          onClick={() => onAdd(chosen.map((r) => windowEntry(r.window, targets[r.index] ?? "")))}
        >
          {addLabel(chosen.length)}
        </button>
      </div>
    </>
  );
}

function PasteTab({ onAdd, onNewItem }: { onAdd: (added: WorkspaceEntry[]) => void; onNewItem: (entry: WorkspaceEntry) => void }) {
  const [text, setText] = useState("");
  const [picking, setPicking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const parsed = useMemo(() => parsePastedTarget(text), [text]);
  const posix = posixPaths();

  function submit(e: FormEvent) {
    e.preventDefault();
    e.stopPropagation();
    if (parsed) onAdd([parsed]);
  }

  const choose = useCallback(
    async (directory: boolean) => {
      setError(null);
      try {
        const paths = await openDialog({ directory, multiple: true });
        const added = paths.map((p) => ({ ...newEntry(), target_kind: directory ? ("folder" as const) : ("file" as const), target: p }));
        if (added.length > 0) onAdd(added);
      } catch (e) {
        setError(errorText(e));
      }
    },
    [onAdd],
  );

  return (
    <>
      <form className="inline" onSubmit={submit}>
        <input
          type="text"
          className="grow"
          aria-label="Link or path"
          placeholder="Paste a link, or a folder or file path"
          autoFocus
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <button type="submit" className="primary" disabled={parsed === null}>
          Add
        </button>
      </form>
      {parsed !== null ? (
        <div className="paste-preview">
          <ItemIcon entry={parsed} />
          <span className="truncate">{entryKindLine(parsed)}</span>
        </div>
      ) : (
        text.trim() !== "" && (
          <p className="muted small">
            That doesn’t look like a link or a path. A link looks like wikipedia.org or https://example.com/page; a path
            starts with {posix ? "/, as in /home/you/Projects" : "a drive letter, as in C:\\Users\\you\\Projects"}.
          </p>
        )
      )}
      <div className="paste-buttons">
        <button type="button" onClick={() => void choose(true)}>
          <Icon name="folder" />
          Choose folders…
        </button>
        <button type="button" onClick={() => void choose(false)}>
          <Icon name="file" />
          Choose files…
        </button>
        <button type="button" onClick={() => setPicking(true)}>
          <Icon name="app" />
          Choose an app…
        </button>
      </div>
      <ErrorText error={error} />
      <p className="muted small">You can also drag files and folders from {fileManagerName()} onto this window.</p>
      <details className="more-options">
        <summary>More options</summary>
        <div className="more-buttons">
          <button
            type="button"
            className="link-button"
            title={`For example, open a folder in VS Code instead of ${fileManagerName()}`}
            onClick={() => onNewItem(changeEntryKind(newEntry(), "folder"))}
          >
            Open something in a specific app…
          </button>
          <button
            type="button"
            className="link-button"
            title="Runs a command line in its own console window"
            onClick={() => onNewItem(changeEntryKind(newEntry(), "command"))}
          >
            Run a command…
          </button>
        </div>
      </details>
      {picking && (
        <AppPicker
          hint={null}
          onClose={() => setPicking(false)}
          onPick={(path) => {
            setPicking(false);
            onAdd([setEntryApp(newEntry(), path)]);
          }}
        />
      )}
    </>
  );
}

// A library item in the shape of an entry, for its icon and kind line.
function asEntry(item: LibraryItem): WorkspaceEntry {
  return { ...newEntryLike, ...item, key: item.id, item_id: item.id, read_only: false, enabled: true };
}
const newEntryLike = { name: null as string | null, used_in: 0 };

function LibraryTab({ entries, onAdd }: { entries: readonly WorkspaceEntry[]; onAdd: (added: WorkspaceEntry[]) => void }) {
  const [library, setLibrary] = useState<LibraryItem[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [deleting, setDeleting] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    api.itemLibrary().then(
      (items) => live && setLibrary(items),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, []);

  const candidates = useMemo(() => libraryCandidates(library ?? [], entries), [library, entries]);
  const shown = candidates.filter((i) => libraryMatches(i, search));
  const chosen = candidates.filter((i) => ticked.has(i.id));

  async function remove(item: LibraryItem) {
    if (deleting) return;
    setDeleting(item.id);
    try {
      await api.itemDelete(item.id);
      setLibrary((list) => (list ?? []).filter((i) => i.id !== item.id));
      setTicked((t) => {
        const next = new Set(t);
        next.delete(item.id);
        return next;
      });
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setDeleting(null);
    }
  }

  return (
    <>
      <input
        type="search"
        aria-label="Search items"
        placeholder="Search items you have used before"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      {library === null && error === null && (
        <p className="muted" role="status">
          Loading…
        </p>
      )}
      <ErrorText error={error} />
      {library !== null && shown.length === 0 && (
        <p className="muted">
          {candidates.length === 0
            ? "Nothing else to add yet. Items you add to tasks and projects show up here."
            : "No matching items."}
        </p>
      )}
      {shown.length > 0 && (
        <ul className="library-list">
          {shown.map((item) => {
            const entry = asEntry(item);
            return (
              <li key={item.id} className="library-row">
                <label className="library-check" title={[item.app_path, item.target].filter(Boolean).join("\n")}>
                  <input
                    type="checkbox"
                    checked={ticked.has(item.id)}
                    onChange={(e) => {
                      const next = new Set(ticked);
                      if (e.target.checked) next.add(item.id);
                      else next.delete(item.id);
                      setTicked(next);
                    }}
                  />
                  <ItemIcon entry={entry} />
                  <span className="library-text">
                    <span className="truncate">{item.name}</span>
                    <span className="muted small truncate">{entryKindLine(entry)}</span>
                  </span>
                </label>
                <span className="muted small library-used">{usedInText(item.used_in)}</span>
                {item.used_in === 0 && (
                  <button
                    type="button"
                    className="danger small-button"
                    aria-label={`Delete ${item.name}`}
                    title="Delete this item from the library"
                    disabled={deleting !== null}
                    onClick={() => void remove(item)}
                  >
                    Delete
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <div className="dialog-actions">
        <button type="button" className="primary" disabled={chosen.length === 0} onClick={() => onAdd(chosen.map(entryFromLibrary))}>
          {addLabel(chosen.length)}
        </button>
      </div>
    </>
  );
}
