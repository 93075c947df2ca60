import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { Project } from "../bridge/types";

export interface ProjectsState {
  projects: Project[];
  busy: boolean;
  error: string | null;
  refresh(): Promise<void>;
}

let generation = 0;
// Set while a reorder is shown before the back end answers; refreshes wait for it.
let refreshBlocked = false;

export const projectsStore = createStore<ProjectsState>()((set) => ({
  projects: [],
  busy: false,
  error: null,

  async refresh() {
    if (refreshBlocked) return;
    const gen = ++generation;
    try {
      const projects = await api.projectsList();
      if (gen === generation) set({ projects });
    } catch (e) {
      if (gen === generation) set({ error: errorText(e) });
    }
  },
}));
