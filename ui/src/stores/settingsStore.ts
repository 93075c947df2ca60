import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { Json } from "../bridge/types";

export type Theme = "system" | "light" | "dark";

// The settings the Settings view edits; the other keys belong to their own views.
export interface SettingsValues {
  "ui.theme": Theme;
  "tracking.window_titles": boolean;
  "tracking.idle_minutes": number;
  "session.pomodoro_minutes": number;
  "app.launch_at_login": boolean;
}

export type SettingKey = keyof SettingsValues;

export interface SettingsState {
  values: SettingsValues | null;
  busy: boolean;
  error: string | null;
  message: string | null;
  load(): Promise<void>;
  save<K extends SettingKey>(key: K, value: SettingsValues[K]): Promise<boolean>;
  exportData(): Promise<void>;
  deleteData(): Promise<boolean>;
}

export function normalizeSettings(all: Record<string, Json>): SettingsValues {
  const theme = all["ui.theme"];
  return {
    "ui.theme": theme === "light" || theme === "dark" ? theme : "system",
    "tracking.window_titles": all["tracking.window_titles"] as boolean,
    "tracking.idle_minutes": all["tracking.idle_minutes"] as number,
    "session.pomodoro_minutes": all["session.pomodoro_minutes"] as number,
    "app.launch_at_login": all["app.launch_at_login"] as boolean,
  };
}

export const settingsStore = createStore<SettingsState>()((set, get) => ({
  values: null,
  busy: false,
  error: null,
  message: null,

  async load() {
    if (get().busy) return;
    set({ busy: true, error: null, message: null });
    try {
      set({ values: normalizeSettings(await api.settingsGet()) });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  },

  async save(key, value) {
    if (get().busy) return false;
    set({ busy: true, error: null, message: null });
    try {
      await api.settingsSet(key, value);
      const values = get().values;
      if (values) set({ values: { ...values, [key]: value } });
      return true;
    } catch (e) {
      set({ error: errorText(e) });
      return false;
    } finally {
      set({ busy: false });
    }
  },

  async exportData() {
    if (get().busy) return;
    set({ busy: true, error: null, message: null });
    try {
      if (await api.dataExport()) set({ message: "Export saved." });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  },

  async deleteData() {
    if (get().busy) return false;
    set({ busy: true, error: null, message: null });
    try {
      await api.dataDeleteAll();
      set({ values: null, message: "Data deleted." });
      return true;
    } catch (e) {
      set({ error: errorText(e) });
      return false;
    } finally {
      set({ busy: false });
    }
  },
}));
