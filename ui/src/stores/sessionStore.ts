import { createStore } from "zustand/vanilla";
import { api } from "../bridge/api";
import { errorText } from "../bridge/errors";
import { sessionEvents } from "../bridge/events";
import type { Unlisten } from "../bridge/transport";
import type { IdleAction, LaunchRecord, LaunchResult, SessionMode, SessionStatus, StopOutcome } from "../bridge/types";
import { launchesStore } from "./launchesStore";
import { tasksStore } from "./tasksStore";

export interface SessionState {
  snapshot: SessionStatus | null;
  pending: boolean;
  error: string | null;
  launchResults: LaunchResult[];
  handoffSessionId: string | null;
  quitSessionId: string | null;
  quitPending: boolean;
  quitError: string | null;
  merge(status: SessionStatus): void;
  start(taskId: string, mode: SessionMode, targetMinutes?: number | null): Promise<boolean>;
  pause(): Promise<boolean>;
  resume(): Promise<boolean>;
  keepGoing(): Promise<boolean>;
  idleResponse(action: IdleAction): Promise<boolean>;
  stop(outcome: StopOutcome, handoffNote: string | null): Promise<boolean>;
  connect(): () => void;
  requestStop(): Promise<boolean>;
  dismissHandoff(): Promise<void>;
  dismissQuit(): Promise<void>;
  confirmQuit(): Promise<boolean>;
}

// Counts of what arrived, so an answer never overwrites something newer.
let stateEvents = 0;
let quitChanges = 0;
let handoffChanges = 0;

interface Connection {
  closed: boolean;
  releases: Unlisten[];
}

export const sessionStore = createStore<SessionState>()((set, get) => {
  // Runs one session command; its answer counts only when no state event came meanwhile.
  async function command(run: () => Promise<SessionStatus>): Promise<boolean> {
    if (get().pending) return false;
    set({ pending: true, error: null });
    const seen = stateEvents;
    try {
      const status = await run();
      if (stateEvents === seen) get().merge(status);
      return true;
    } catch (e) {
      set({ error: errorText(e) });
      return false;
    } finally {
      set({ pending: false });
    }
  }

  function releaseAll(conn: Connection) {
    for (const release of conn.releases) release();
    conn.releases = [];
  }

  return {
    snapshot: null,
    pending: false,
    error: null,
    launchResults: [],
    handoffSessionId: null,
    quitSessionId: null,
    quitPending: false,
    quitError: null,

    merge(s) {
      launchesStore.getState().retainSession(s.session_id);
      const p = get().snapshot;
      const same = s.session_id !== null && p !== null && p.session_id === s.session_id;
      const changes: Partial<SessionState> = {};
      if (same) {
        const paused = s.state === "paused";
        changes.snapshot = {
          ...s,
          // A late running snapshot never winds the clock back; a paused one is exact.
          elapsed_ms: paused ? s.elapsed_ms : Math.max(s.elapsed_ms, p.elapsed_ms),
          target_reached: s.mode === "pomodoro" && (s.target_reached || (!paused && p.target_reached)),
        };
      } else {
        changes.snapshot = s;
        changes.launchResults = [];
      }
      if (get().handoffSessionId !== s.session_id) changes.handoffSessionId = null;
      set(changes);
      if (s.state === "idle" && p !== null && p.state !== "idle") void tasksStore.getState().refresh();
    },

    start: (taskId, mode, targetMinutes = null) => command(() => api.sessionStart(taskId, mode, targetMinutes)),
    pause: () => command(() => api.sessionPause()),
    resume: () => command(() => api.sessionResume()),
    keepGoing: () => command(() => api.sessionKeepGoing()),
    async idleResponse(action) {
      const s = get().snapshot;
      if (!s || s.session_id === null || s.state !== "running" || s.idle_started_at === null) return false;
      const { session_id, idle_started_at } = s;
      return command(() => api.sessionIdleResponse(session_id, idle_started_at, action));
    },
    stop: (outcome, handoffNote) => command(() => api.sessionStop(outcome, handoffNote)),

    connect() {
      const conn: Connection = { closed: false, releases: [] };
      const live = <P>(handler: (p: P) => void) => (p: P) => {
        if (!conn.closed) handler(p);
      };
      const subscriptions = [
        sessionEvents.quit(
          live((p) => {
            quitChanges++;
            if (p.session_id !== get().quitSessionId) set({ quitSessionId: p.session_id, quitError: null });
          }),
        ),
        sessionEvents.handoff(
          live((p) => {
            handoffChanges++;
            set({ handoffSessionId: p.session_id });
          }),
        ),
        sessionEvents.launch(
          live((record: LaunchRecord) => {
            const shown = get().snapshot;
            if (!shown || shown.session_id === null || record.session_id !== shown.session_id) return;
            set({ launchResults: record.results });
            launchesStore.getState().accept(record);
            void tasksStore.getState().refreshStatus();
          }),
        ),
        sessionEvents.state(
          live((status) => {
            stateEvents++;
            get().merge(status);
          }),
        ),
        sessionEvents.tick(
          live((p) => {
            const shown = get().snapshot;
            if (!shown || shown.state === "idle") return;
            // A paused session ticks with the same time: nothing to draw again.
            if (shown.elapsed_ms === p.elapsed_ms && shown.target_ms === p.target_ms) return;
            set({ snapshot: { ...shown, elapsed_ms: p.elapsed_ms, target_ms: p.target_ms } });
          }),
        ),
        sessionEvents.prompt(
          live((p) => {
            const shown = get().snapshot;
            if (p.kind !== "target_reached" || !shown || shown.mode !== "pomodoro") return;
            set({ snapshot: { ...shown, target_reached: true } });
          }),
        ),
      ];

      void (async () => {
        const settled = await Promise.allSettled(subscriptions);
        const held: Unlisten[] = [];
        let failure: unknown = undefined;
        let failed = false;
        for (const s of settled) {
          if (s.status === "fulfilled") held.push(s.value);
          else if (!failed) {
            failed = true;
            failure = s.reason;
          }
        }
        // All or nothing.
        if (failed) {
          for (const release of held) release();
          if (!conn.closed) set({ error: errorText(failure) });
          return;
        }
        if (conn.closed) {
          for (const release of held) release();
          return;
        }
        conn.releases = held;
        try {
          const seenState = stateEvents;
          const current = await api.sessionCurrent();
          if (conn.closed) return;
          if (stateEvents === seenState) get().merge(current);

          await launchesStore.getState().load();
          if (conn.closed) return;

          const seenQuit = quitChanges;
          const quit = await api.appQuitPending();
          if (conn.closed) return;
          if (quit !== null && quitChanges === seenQuit) set({ quitSessionId: quit });

          const seenHandoff = handoffChanges;
          const handoff = await api.sessionHandoffPending();
          if (conn.closed) return;
          if (handoff !== null && handoffChanges === seenHandoff && handoff === get().snapshot?.session_id) {
            set({ handoffSessionId: handoff });
          }
        } catch (e) {
          releaseAll(conn);
          if (!conn.closed) set({ error: errorText(e) });
        }
      })();

      return () => {
        conn.closed = true;
        releaseAll(conn);
      };
    },

    async requestStop() {
      try {
        const id = await api.sessionRequestStop();
        if (id === get().snapshot?.session_id) set({ handoffSessionId: id, error: null });
        return true;
      } catch (e) {
        set({ error: errorText(e) });
        return false;
      }
    },

    async dismissHandoff() {
      const id = get().handoffSessionId;
      if (id === null) return;
      try {
        await api.sessionHandoffDismiss(id);
        handoffChanges++;
        if (get().handoffSessionId === id) set({ handoffSessionId: null });
      } catch (e) {
        set({ error: errorText(e) });
      }
    },

    async dismissQuit() {
      const id = get().quitSessionId;
      if (id === null || get().quitPending) return;
      try {
        await api.appQuitDismiss(id);
        quitChanges++;
        if (get().quitSessionId === id) set({ quitSessionId: null, quitError: null });
      } catch (e) {
        set({ quitError: errorText(e) });
      }
    },

    async confirmQuit() {
      const id = get().quitSessionId;
      if (id === null || get().quitPending) return false;
      set({ quitPending: true, quitError: null });
      try {
        await api.appStopAndQuit(id);
        quitChanges++;
        if (get().quitSessionId === id) set({ quitSessionId: null });
        return true;
      } catch (e) {
        if (get().quitSessionId === id) set({ quitError: errorText(e) });
        return false;
      } finally {
        set({ quitPending: false });
      }
    },
  };
});
