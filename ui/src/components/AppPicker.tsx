import { useEffect, useMemo, useState } from "react";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import { openDialog, type DialogFilter } from "../bridge/shell";
import type { InstalledApp } from "../bridge/types";
import { appDisplayName } from "../helpers/entries";
import { posixPaths } from "../helpers/paths";
import { AppIcon } from "./AppIcon";
import { appsMatching, installedApps, installedName, suggestions, type AppHint } from "./apps";
import { Overlay } from "./Overlay";
import { ErrorText } from "./ErrorText";

// On Linux a program is shown by the name its desktop entry gives it ("XTerm"), which
// the installed applications carry; elsewhere by the rules of appDisplayName.
function useInstalledName(path: string | null): string | null {
  const [apps, setApps] = useState<InstalledApp[] | null>(null);
  const wanted = path !== null && posixPaths();
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    installedApps().then(
      (list) => live && setApps(list),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [wanted]);
  return wanted && apps ? installedName(apps, path) : null;
}

// Programs carry no ending on POSIX systems, so the picker there is not filtered.
function programFilters(): DialogFilter[] {
  return posixPaths() ? [] : [{ name: "Programs", extensions: ["exe"] }];
}

// Choose a program: suggestions that fit what is to be opened, every installed app, or
// any program file.
export function AppPicker({ hint, onPick, onClose }: { hint: AppHint; onPick: (path: string) => void; onClose: () => void }) {
  const [apps, setApps] = useState<InstalledApp[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [libraryPaths, setLibraryPaths] = useState<string[]>([]);
  const [search, setSearch] = useState("");
  const [browseError, setBrowseError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    installedApps().then(
      (list) => live && setApps(list),
      (e) => {
        if (!live) return;
        setError(errorText(e));
        setApps([]);
      },
    );
    api.itemLibrary().then(
      (items) => live && setLibraryPaths(items.map((i) => i.app_path).filter((p): p is string => !!p)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const listed = useMemo(() => appsMatching(apps ?? [], search), [apps, search]);
  const suggested = useMemo(
    () => (apps !== null && search.trim() === "" ? suggestions(libraryPaths, apps, hint) : []),
    [apps, libraryPaths, hint, search],
  );
  const searching = search.trim() !== "";

  async function browse() {
    setBrowseError(null);
    try {
      // The system's picker carries the title of the dialog it stands in for.
      const [path] = await openDialog({ multiple: false, filters: programFilters(), title: "Choose an app" });
      if (path) onPick(path);
    } catch (e) {
      setBrowseError(errorText(e));
    }
  }

  const row = (app: InstalledApp) => (
    <li key={app.app_path}>
      <button type="button" className="pick-row" title={app.app_path} onClick={() => onPick(app.app_path)}>
        <AppIcon path={app.app_path} fallback="app" />
        <span className="pick-name">{app.name || appDisplayName(app.app_path)}</span>
      </button>
    </li>
  );

  return (
    <Overlay label="Choose an app" onDismiss={onClose}>
      <div className="editor picker app-picker">
        <h2>Choose an app</h2>
        <input
          type="search"
          className="pick-search"
          aria-label="Search apps"
          placeholder="Search apps"
          autoFocus
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <ErrorText error={error} />
        <div className="pick-scroll">
          {apps === null && error === null && (
            <p className="muted pick-note" role="status">
              Loading your apps…
            </p>
          )}
          {suggested.length > 0 && (
            <>
              <h3 className="section-label">Suggested</h3>
              <ul className="pick-list">{suggested.map(row)}</ul>
            </>
          )}
          {apps !== null && (
            <>
              {suggested.length > 0 && <h3 className="section-label">All apps</h3>}
              {listed.length > 0 ? (
                <ul className="pick-list">{listed.map(row)}</ul>
              ) : (
                <p className="muted pick-note">{searching ? "No matching apps." : "No apps found."}</p>
              )}
            </>
          )}
        </div>
        <ErrorText error={browseError} />
        <div className="dialog-actions">
          <button type="button" title="For programs that are not in the Start menu" onClick={() => void browse()}>
            Browse for a program…
          </button>
          <span className="spacer" />
          <button type="button" onClick={onClose}>
            Cancel
          </button>
        </div>
      </div>
    </Overlay>
  );
}

// The button that shows the chosen program and opens the picker.
export function AppChoice({
  label,
  help,
  value,
  hint,
  optional,
  onChange,
}: {
  label: string;
  help?: string;
  value: string | null;
  hint: AppHint;
  optional?: boolean;
  onChange: (path: string | null) => void;
}) {
  const [picking, setPicking] = useState(false);
  const listedName = useInstalledName(value);
  const name = value ? (listedName ?? appDisplayName(value)) : null;
  const spoken = name ?? (optional ? "default app" : "none");
  return (
    <div className="field">
      <span className="field-label">{label}</span>
      <div className="app-choice-row">
        <button
          type="button"
          className="app-choice"
          aria-label={`${label}: ${spoken}`}
          title={value ?? undefined}
          onClick={() => setPicking(true)}
        >
          <AppIcon path={value} fallback="app" />
          {name !== null ? (
            <span className="app-choice-name">{name}</span>
          ) : (
            <span className="app-choice-name muted">{optional ? "Default app" : "Choose an app…"}</span>
          )}
          <span className="muted small app-choice-change">Change</span>
        </button>
        {optional && value && (
          <button type="button" className="link-button" onClick={() => onChange(null)}>
            Use default
          </button>
        )}
      </div>
      {help && <span className="muted small">{help}</span>}
      {picking && (
        <AppPicker
          hint={hint}
          onClose={() => setPicking(false)}
          onPick={(path) => {
            setPicking(false);
            onChange(path);
          }}
        />
      )}
    </div>
  );
}
