import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { LaunchRecord } from "../bridge/types";

// Launches that still hold items whose open state the user has to tell.
export interface LaunchesState {
  launches: LaunchRecord[];
  resolving: Record<string, true>;
  error: string | null;
  accept(record: LaunchRecord): void;
  load(): Promise<void>;
  retainSession(sessionId: string | null): void;
  resolve(launchId: string, openItemIds: string[]): Promise<LaunchRecord | null>;
  clear(): void;
}

let generation = 0;

export const launchesStore = createStore<LaunchesState>()((set, get) => ({
  launches: [],
  resolving: {},
  error: null,

  accept(record) {
    generation++;
    const others = get().launches.filter((l) => l.launch_id !== record.launch_id);
    set({ launches: record.pending.length > 0 ? [...others, record] : others, error: null });
  },

  async load() {
    const gen = ++generation;
    try {
      const launches = await api.launchPending();
      if (gen === generation) set({ launches });
    } catch (e) {
      if (gen === generation) set({ error: errorText(e) });
    }
  },

  // A record of an ended session goes once the session changes; workspace launches stay.
  retainSession(sessionId) {
    generation++;
    const kept = get().launches.filter((l) => l.session_id === null || l.session_id === sessionId);
    if (kept.length !== get().launches.length) set({ launches: kept });
  },

  async resolve(launchId, openItemIds) {
    if (get().resolving[launchId]) return null;
    set({ resolving: { ...get().resolving, [launchId]: true }, error: null });
    try {
      const record = await api.launchResolve(launchId, openItemIds);
      get().accept(record);
      return record;
    } catch (e) {
      set({ error: errorText(e) });
      return null;
    } finally {
      const { [launchId]: _done, ...rest } = get().resolving;
      set({ resolving: rest });
    }
  },

  clear() {
    generation++;
    set({ launches: [], resolving: {}, error: null });
  },
}));
