import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";

export type StatsGroup = "project" | "task";

// How the Stats view groups its chart: the setting `stats.group_by`.
export interface StatsGroupState {
  value: StatsGroup;
  loaded: boolean;
  busy: boolean;
  error: string | null;
  load(): Promise<void>;
  save(value: StatsGroup): Promise<boolean>;
}

export const statsGroupStore = createStore<StatsGroupState>()((set, get) => ({
  value: "project",
  loaded: false,
  busy: false,
  error: null,

  async load() {
    if (get().busy) return;
    set({ busy: true });
    try {
      const all = await api.settingsGet();
      set({ value: all["stats.group_by"] === "task" ? "task" : "project", loaded: true, error: null });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ busy: false });
    }
  },

  async save(value) {
    if (get().busy || !get().loaded) return false;
    set({ busy: true, error: null });
    try {
      await api.settingsSet("stats.group_by", value);
      set({ value });
      return true;
    } catch (e) {
      set({ error: errorText(e) });
      return false;
    } finally {
      set({ busy: false });
    }
  },
}));
