import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { errorText } from "../../bridge/errors";
import { appVersion } from "../../bridge/window";
import { Icon } from "../../components/Icon";
import { launchesStore } from "../../stores/launchesStore";
import { layoutStore } from "../../stores/layoutStore";
import { projectsStore } from "../../stores/projectsStore";
import { settingsStore, type Theme } from "../../stores/settingsStore";
import { tasksStore } from "../../stores/tasksStore";
import { DeleteConfirmation } from "./DeleteConfirmation";
import { IDLE_MAX, POMODORO_MAX } from "./minutes";
import { MinutesField } from "./MinutesField";

const THEMES: [Theme, string][] = [
  ["system", "System"],
  ["light", "Light"],
  ["dark", "Dark"],
];

// After all data is gone every store shows empty lists at once, then what the back end reloads.
async function deleteAllData(close: () => void) {
  if (!(await settingsStore.getState().deleteData())) return;
  close();
  launchesStore.getState().clear();
  tasksStore.getState().empty();
  await Promise.all([
    tasksStore.getState().refresh(),
    settingsStore.getState().load(),
    projectsStore.getState().refresh(),
    layoutStore.getState().load(),
  ]);
  settingsStore.setState({ message: "Data deleted." });
}

export function SettingsView() {
  const values = useStore(settingsStore, (s) => s.values);
  const busy = useStore(settingsStore, (s) => s.busy);
  const error = useStore(settingsStore, (s) => s.error);
  const message = useStore(settingsStore, (s) => s.message);
  const [version, setVersion] = useState<string | null>(null);
  const [versionError, setVersionError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const { load, save, exportData } = settingsStore.getState();

  useEffect(() => {
    void settingsStore.getState().load();
    let live = true;
    Promise.resolve()
      .then(appVersion)
      .then(
        (v) => live && setVersion(v),
        (e) => live && setVersionError(errorText(e)),
      );
    return () => {
      live = false;
    };
  }, []);

  return (
    <section className="view settings-view" aria-label="Settings">
      <header className="view-header">
        <h1 className="view-title">Settings</h1>
        <button type="button" disabled={busy} onClick={() => void load()}>
          <Icon name="refresh" />
          Refresh
        </button>
      </header>
      <p className="muted">Changes save automatically. Launch at login applies at your next login.</p>
      {error !== null && !confirming && (
        <p role="alert" className="error">
          {error}
        </p>
      )}
      {message !== null && (
        <p role="status" className="notice">
          {message}
        </p>
      )}

      {values !== null ? (
        <div className="settings-list">
          <div className="settings-row">
            <span className="settings-label" id="settings-appearance">
              Appearance
            </span>
            <div className="segmented" role="group" aria-labelledby="settings-appearance">
              {THEMES.map(([theme, text]) => (
                <button
                  key={theme}
                  type="button"
                  aria-pressed={values["ui.theme"] === theme}
                  disabled={busy}
                  onClick={() => {
                    if (values["ui.theme"] !== theme) void save("ui.theme", theme);
                  }}
                >
                  {text}
                </button>
              ))}
            </div>
          </div>
          <label className="settings-row">
            <span className="settings-label">Store window titles</span>
            <input
              type="checkbox"
              role="switch"
              className="switch"
              checked={values["tracking.window_titles"]}
              disabled={busy}
              onChange={(e) => void save("tracking.window_titles", e.target.checked)}
            />
          </label>
          <MinutesField
            label="Idle minutes"
            stored={values["tracking.idle_minutes"]}
            max={IDLE_MAX}
            invalidText="Enter a whole number of minutes, 1 or more."
            disabled={busy}
            onSave={(v) => void save("tracking.idle_minutes", v)}
          />
          <MinutesField
            label="Pomodoro minutes"
            stored={values["session.pomodoro_minutes"]}
            max={POMODORO_MAX}
            showMax
            invalidText="Enter a whole number from 1 to 180."
            disabled={busy}
            onSave={(v) => void save("session.pomodoro_minutes", v)}
          />
          <label className="settings-row">
            <span className="settings-label">Launch at login</span>
            <input
              type="checkbox"
              role="switch"
              className="switch"
              checked={values["app.launch_at_login"]}
              disabled={busy}
              onChange={(e) => void save("app.launch_at_login", e.target.checked)}
            />
          </label>
        </div>
      ) : (
        error === null && (
          <p role="status" className="muted">
            Loading…
          </p>
        )
      )}

      <section className="settings-section" aria-label="Data">
        <h2 className="section-label">Data</h2>
        <div className="settings-actions">
          <button type="button" disabled={busy || values === null} onClick={() => void exportData()}>
            Export
          </button>
          <button
            type="button"
            className="danger"
            disabled={busy || values === null}
            onClick={() => {
              settingsStore.setState({ error: null, message: null });
              setConfirming(true);
            }}
          >
            Delete all data
          </button>
        </div>
      </section>

      <section className="settings-section" aria-label="About">
        <h2 className="section-label">About</h2>
        {versionError !== null ? (
          <p role="alert" className="error">
            {versionError}
          </p>
        ) : (
          version && <p>Velkin v{version}</p>
        )}
      </section>

      {confirming && (
        <DeleteConfirmation
          busy={busy}
          error={error}
          onCancel={() => setConfirming(false)}
          onConfirm={() => void deleteAllData(() => setConfirming(false))}
        />
      )}
    </section>
  );
}
