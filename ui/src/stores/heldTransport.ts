// Test support: a transport that holds every call until the test answers it, and
// delivers events the test sends.

import { EventHub, type Transport, type Unlisten } from "../bridge/transport";

export interface Pending {
  command: string;
  args: Record<string, unknown> | undefined;
  resolve(v: unknown): void;
  reject(e: unknown): void;
}

export class HeldTransport implements Transport {
  pending: Pending[] = [];
  sent: string[] = [];
  hub = new EventHub();
  failListen = new Set<string>();
  windowLabel = () => "main";
  platform = () => "linux";
  appVersion = () => "0.2.0";
  invoke(command: string, args?: Record<string, unknown>) {
    this.sent.push(command);
    return new Promise((resolve, reject) => this.pending.push({ command, args, resolve, reject }));
  }
  async listen(event: string, handler: (p: unknown) => void): Promise<Unlisten> {
    if (this.failListen.has(event)) throw `cannot listen to ${event}`;
    return this.hub.add(event, handler);
  }
  emit(event: string, payload: unknown) {
    this.hub.deliver(event, payload);
  }
  take(command: string): Pending {
    const i = this.pending.findIndex((p) => p.command === command);
    if (i < 0) throw new Error(`no pending ${command}; pending: ${this.commands().join(", ")}`);
    return this.pending.splice(i, 1)[0];
  }
  has(command: string): boolean {
    return this.pending.some((p) => p.command === command);
  }
  commands() {
    return this.pending.map((p) => p.command);
  }
}

// Lets every promise chain that can run, run.
// Microtasks only, so it works under fake timers too.
export async function settle(rounds = 50): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
