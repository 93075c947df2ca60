import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { LaunchRecord } from "../bridge/types";

export interface LaunchesState {
  launches: LaunchRecord[];
  resolving: Record<string, true>;
  error: string | null;
  load(): Promise<void>;
  clear(): void;
}

let generation = 0;

export const launchesStore = createStore<LaunchesState>()((set) => ({
  launches: [],
  resolving: {},
  error: null,

  async load() {
    const gen = ++generation;
    try {
      const launches = await api.launchPending();
      if (gen === generation) set({ launches });
    } catch (e) {
      if (gen === generation) set({ error: errorText(e) });
    }
  },

  clear() {
    generation++;
    set({ launches: [], resolving: {}, error: null });
  },
}));
