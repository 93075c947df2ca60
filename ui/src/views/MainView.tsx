import { useEffect, useState } from "react";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { Settings } from "../bridge/types";

// The main window until its real views arrive: shows what the back end answers.
export function MainView() {
  const [settings, setSettings] = useState<Settings | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    api.settingsGet().then(
      (s) => live && setSettings(s),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="main-view">
      <h1>Velkin</h1>
      <p className="tagline">Start work, resume where you left off.</p>
      {error !== null && <p role="alert">{error}</p>}
      {settings === null && error === null && <p>Loading…</p>}
      {settings !== null && (
        <section aria-label="Settings">
          <h2>Settings</h2>
          <dl className="settings">
            {Object.entries(settings).map(([key, value]) => (
              <div key={key}>
                <dt>{key}</dt>
                <dd>{JSON.stringify(value)}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}
    </main>
  );
}
