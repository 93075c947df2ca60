import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { Project, ProjectPatch } from "../bridge/types";
import { byOrder } from "../helpers/order";
import { tasksStore } from "./tasksStore";

export interface ProjectsState {
  projects: Project[];
  busy: boolean;
  error: string | null;
  refresh(): Promise<void>;
  create(name: string): Promise<Project | null>;
  update(id: string, patch: ProjectPatch): Promise<boolean>;
  remove(id: string): Promise<boolean>;
  reorder(id: string, beforeId: string | null, afterId: string | null): Promise<boolean>;
}

const MIN_GAP = 0.000001;

let generation = 0;
// Set while a reorder is shown before the back end answers; refreshes wait for it.
let refreshBlocked = false;

export const projectsStore = createStore<ProjectsState>()((set, get) => {
  async function change<R>(run: () => Promise<R>): Promise<{ value: R } | null> {
    if (get().busy) return null;
    set({ busy: true, error: null });
    try {
      const value = await run();
      await Promise.all([get().refresh(), tasksStore.getState().refresh()]);
      return { value };
    } catch (e) {
      set({ error: errorText(e) });
      return null;
    } finally {
      set({ busy: false });
    }
  }

  return {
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

    async create(name) {
      return (await change(() => api.projectCreate(name)))?.value ?? null;
    },
    async update(id, patch) {
      return (await change(() => api.projectUpdate(id, patch))) !== null;
    },
    async remove(id) {
      return (await change(() => api.projectDelete(id))) !== null;
    },

    // The back end's ordering rule, shown at once.
    async reorder(id, beforeId, afterId) {
      if (get().busy) return false;
      const old = get().projects;
      let sorted = [...old].sort(byOrder);
      const find = (pid: string | null) => (pid === null ? undefined : sorted.find((p) => p.id === pid));
      const project = find(id);
      if (!project || project.status !== "active") return false;
      for (const n of [beforeId, afterId]) {
        if (n === null) continue;
        const p = find(n);
        if (!p || p.id === id || p.status !== "active") return false;
      }
      let before = find(beforeId);
      let after = find(afterId);
      if (before && after && Math.abs(before.sort_order - after.sort_order) < MIN_GAP) {
        sorted = sorted.map((p, i) => ({ ...p, sort_order: 1024 * (i + 1) }));
        before = find(beforeId);
        after = find(afterId);
      }
      if (before && after && before.sort_order >= after.sort_order) return false;
      const order =
        before && after
          ? (before.sort_order + after.sort_order) / 2
          : after
            ? after.sort_order - 1024
            : before
              ? before.sort_order + 1024
              : project.sort_order;

      generation++;
      refreshBlocked = true;
      set({
        projects: sorted.map((p) => (p.id === id ? { ...p, sort_order: order } : p)).sort(byOrder),
        busy: true,
      });
      try {
        await api.projectReorder(id, beforeId, afterId);
      } catch (e) {
        set({ projects: old, error: errorText(e) });
        return false;
      } finally {
        refreshBlocked = false;
        set({ busy: false });
      }
      await get().refresh();
      return true;
    },
  };
});
