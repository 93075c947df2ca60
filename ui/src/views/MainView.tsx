import { SettingsView } from "./settings/SettingsView";

// The main window; the sidebar, planning panel and other views take their places beside it.
export function MainView() {
  return (
    <div className="app-shell">
      <main className="middle-pane">
        <SettingsView />
      </main>
    </div>
  );
}
