import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import type { ReviewChoice, Task } from "../bridge/types";
import { dayBlocksStore } from "./dayBlocksStore";
import { sessionStore } from "./sessionStore";
import { tasksStore } from "./tasksStore";
import { weekBoardStore } from "./weekBoardStore";

export interface ReviewState {
  tasks: Task[];
  checking: boolean;
  applying: boolean;
  error: string | null;
  check(): Promise<void>;
  later(): void;
  apply(choices: ReviewChoice[]): Promise<void>;
}

let checkAgain = false;

// The review is only asked for and applied with no session open and no session command running.
function sessionIdle(): boolean {
  const { snapshot, pending } = sessionStore.getState();
  return snapshot !== null && snapshot.state === "idle" && !pending;
}

export const reviewStore = createStore<ReviewState>()((set, get) => ({
  tasks: [],
  checking: false,
  applying: false,
  error: null,

  async check() {
    if (!sessionIdle() || get().applying || get().tasks.length > 0) return;
    if (get().checking) {
      checkAgain = true;
      return;
    }
    set({ checking: true });
    try {
      set({ tasks: await api.reviewPending(), error: null });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ checking: false });
      if (checkAgain) {
        checkAgain = false;
        void get().check();
      }
    }
  },

  // The back end offers the review once a day, so this hides it until tomorrow.
  later() {
    if (get().applying) return;
    set({ tasks: [], error: null });
  },

  async apply(choices) {
    if (get().applying || !sessionIdle()) return;
    set({ applying: true });
    try {
      await api.reviewApply(choices);
      set({ tasks: [] });
      weekBoardStore.setState({ undo: null });
      await tasksStore.getState().refresh();
      await weekBoardStore.getState().refresh();
      await dayBlocksStore.getState().refresh(weekBoardStore.getState().selected);
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ applying: false });
    }
  },
}));
