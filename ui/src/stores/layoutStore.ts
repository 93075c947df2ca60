import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";

export type PanelTab = "calendar" | "tasks";

export interface LayoutValues {
  "ui.sidebar_collapsed": boolean;
  "ui.right_panel_collapsed": boolean;
  "ui.right_panel_tab": PanelTab;
}

export interface LayoutState {
  values: LayoutValues;
  loaded: boolean;
  busy: boolean;
  error: string | null;
  load(): Promise<void>;
}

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
}));
