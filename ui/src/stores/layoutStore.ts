import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";

export type PanelTab = "calendar" | "tasks";

export interface LayoutValues {
  "ui.sidebar_collapsed": boolean;
  "ui.right_panel_collapsed": boolean;
  "ui.right_panel_tab": PanelTab;
}

export type LayoutKey = keyof LayoutValues;

export interface LayoutState {
  values: LayoutValues;
  loaded: boolean;
  busy: boolean;
  error: string | null;
  load(): Promise<void>;
  save<K extends LayoutKey>(key: K, value: LayoutValues[K]): Promise<boolean>;
}

// The layout controls are off while a load or save runs and until the first load: one
// value, so a view does not draw again when a load starts before anything was loaded.
export const layoutLocked = (s: LayoutState): boolean => s.busy || !s.loaded;

export const layoutStore = createStore<LayoutState>()((set, get) => ({
  values: { "ui.sidebar_collapsed": false, "ui.right_panel_collapsed": false, "ui.right_panel_tab": "calendar" },
  loaded: false,
  busy: false,
  error: null,

  async load() {
    if (get().busy) return;
    set({ busy: true });
    try {
      const all = await api.settingsGet();
      set({
        values: {
          "ui.sidebar_collapsed": all["ui.sidebar_collapsed"] === true,
          "ui.right_panel_collapsed": all["ui.right_panel_collapsed"] === true,
          "ui.right_panel_tab": all["ui.right_panel_tab"] === "tasks" ? "tasks" : "calendar",
        },
        loaded: true,
        error: null,
      });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  },

  // A value changes only after the back end stored it.
  async save(key, value) {
    if (get().busy || !get().loaded) return false;
    set({ busy: true, error: null });
    try {
      await api.settingsSet(key, value);
      set({ values: { ...get().values, [key]: value } });
      return true;
    } catch (e) {
      set({ error: errorText(e) });
      return false;
    } finally {
      set({ busy: false });
    }
  },
}));
