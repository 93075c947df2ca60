// Subscriptions to the events the back end pushes. Each resolves to its release function.

import { getTransport, type Unlisten } from "./transport";
import type { LaunchRecord, SessionStatus } from "./types";

function on<P>(event: string, handler: (payload: P) => void): Promise<Unlisten> {
  return getTransport().listen(event, (p) => handler(p as P));
}

export const onUpdateReady = (handler: () => void) => on("update://ready", () => handler());
export const onRecurrenceChanged = (handler: () => void) => on("tasks://recurrence-changed", () => handler());

export const sessionEvents = {
  quit: (handler: (p: { session_id: string }) => void) => on("app://quit", handler),
  handoff: (handler: (p: { session_id: string }) => void) => on("session://handoff", handler),
  launch: (handler: (p: LaunchRecord) => void) => on("session://launch", handler),
  state: (handler: (p: SessionStatus) => void) => on("session://state", handler),
  tick: (handler: (p: { elapsed_ms: number; target_ms: number | null }) => void) => on("session://tick", handler),
  prompt: (handler: (p: { kind: string }) => void) => on("session://prompt", handler),
};
