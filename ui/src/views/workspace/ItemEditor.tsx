import { useState, type FormEvent } from "react";
import { errorText } from "../../bridge/errors";
import { openDialog } from "../../bridge/shell";
import { AppChoice } from "../../components/AppPicker";
import { Overlay } from "../../components/Overlay";
import { Select } from "../../components/Select";
import {
  changeEntryKind,
  editEntry,
  entryComplete,
  entryKind,
  ENTRY_KINDS,
  setEntryApp,
  type EntryKind,
  type WorkspaceEntry,
} from "../../helpers/entries";
import { posixPaths } from "../../helpers/paths";
import { KIND_LABELS } from "./workspaceModel";

const KIND_OPTIONS = ENTRY_KINDS.map((k) => ({ value: k, label: KIND_LABELS[k] }));

// Works on a copy of one entry; confirming hands the copy back.
export function ItemEditor({
  entry,
  adding,
  onDone,
  onCancel,
}: {
  entry: WorkspaceEntry;
  adding: boolean;
  onDone: (entry: WorkspaceEntry) => void;
  onCancel: () => void;
}) {
  const [draft, setDraft] = useState(entry);
  const [browseError, setBrowseError] = useState<string | null>(null);
  const kind = entryKind(draft);
  const title = adding ? "Add item" : "Edit item";

  const setTarget = (text: string) => setDraft(editEntry(draft, { target: text === "" ? null : text }));
  const setApp = (path: string | null) => setDraft(setEntryApp(draft, path ?? ""));

  async function browse() {
    setBrowseError(null);
    try {
      const [path] = await openDialog({ directory: kind === "folder", multiple: false });
      if (path) setDraft((d) => editEntry(d, { target: path }));
    } catch (e) {
      setBrowseError(errorText(e));
    }
  }

  function submit(e: FormEvent) {
    e.preventDefault();
    // Portalled, but React still hands the event to the forms around it.
    e.stopPropagation();
    if (entryComplete(draft)) onDone(draft);
  }

  const example = posixPaths() ? "/home/you/Projects" : "C:\\Users\\you\\Projects";

  return (
    <Overlay label={title} onDismiss={onCancel}>
      <form className="editor item-editor" onSubmit={submit}>
        <h2>{title}</h2>
        {draft.used_in >= 2 && (
          <p className="muted">Used in {draft.used_in} tasks/projects/repeats. Changes here apply to all of them.</p>
        )}
        <div className="field">
          <span className="field-label">What to open</span>
          <Select
            ariaLabel="What to open"
            value={kind}
            options={KIND_OPTIONS}
            onChange={(k) => setDraft(changeEntryKind(draft, k as EntryKind))}
          />
        </div>
        {kind === "app" && <AppChoice label="App" value={draft.app_path} hint={null} onChange={setApp} />}
        {(kind === "folder" || kind === "file") && (
          <>
            <label className="field">
              <span className="field-label">{kind === "folder" ? "Folder" : "File"}</span>
              <span className="inline">
                <input
                  type="text"
                  className="grow"
                  placeholder="Full path"
                  title={`For example ${example}`}
                  autoFocus
                  value={draft.target ?? ""}
                  onChange={(e) => setTarget(e.target.value)}
                />
                <button type="button" onClick={() => void browse()}>
                  Browse…
                </button>
              </span>
            </label>
            {browseError !== null && (
              <p role="alert" className="error">
                {browseError}
              </p>
            )}
            <AppChoice
              label="Open in"
              optional
              hint={kind}
              value={draft.app_path}
              help={`Leave as the default app, or pick one, for example to open a ${kind} in VS Code.`}
              onChange={setApp}
            />
          </>
        )}
        {kind === "url" && (
          <>
            <label className="field">
              <span className="field-label">Link</span>
              <input
                type="text"
                placeholder="wikipedia.org or https://…"
                autoFocus
                value={draft.target ?? ""}
                onChange={(e) => setTarget(e.target.value)}
              />
            </label>
            <AppChoice
              label="Open in"
              optional
              hint="url"
              value={draft.app_path}
              help="Leave as your default browser, or pick another browser."
              onChange={setApp}
            />
          </>
        )}
        {kind === "command" && (
          <label className="field">
            <span className="field-label">Command</span>
            <input
              type="text"
              className="mono"
              placeholder="Command line, e.g. npm run dev"
              autoFocus
              value={draft.target ?? ""}
              onChange={(e) => setTarget(e.target.value)}
            />
          </label>
        )}
        <div className="dialog-actions">
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={!entryComplete(draft)}>
            {adding ? "Add" : "Done"}
          </button>
        </div>
      </form>
    </Overlay>
  );
}
