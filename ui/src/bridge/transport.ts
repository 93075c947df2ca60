// The one module that knows how the page reaches the host. Everything else goes
// through `getTransport()`, so tests (and browser runs against a loopback core) can
// put their own transport in place with `setTransport`.

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

export interface Transport {
  // The label of the window running the page ("main", "focusbar").
  windowLabel(): string;
  // "linux", "windows", ...: path rules and example texts depend on it.
  platform(): string;
  appVersion(): string;
  // Resolves with the command's result; rejects with the AppError object or the
  // host's plain-text refusal.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
  // A service of the host itself ("start_dragging", "dialog_open"), each allowed only on
  // the windows the host allows it on. A transport without host services leaves it out.
  shell?(name: string, args?: Record<string, unknown>): Promise<unknown>;
  // Tells the host the page has drawn its first frame, where the host asked to be told.
  drawn?(): void;
  // Runs `make`; the calls it makes travel to the host in one message and back in one,
  // each answered as if it had gone alone. A transport without it sends them one by one.
  together?<T>(make: () => T): T;
  // Runs `make`; the calls it makes leave after those made in the rest of this turn of the
  // event loop. A transport without it sends them at once.
  afterTurn?<T>(make: () => T): T;
}

// What the desktop host injects at document start, before any page script runs.
interface HostGlobal {
  label: string;
  platform: string;
  version: string;
}

interface Reply {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

// A call held by `together` or `afterTurn` until its message goes.
interface Gathered {
  body: Record<string, unknown>;
  ok: (value: unknown) => void;
  fail: (error: unknown) => void;
}

// The host's answer envelope to its value, or a throw of its error.
function unwrap(reply: unknown): unknown {
  if (!reply || typeof reply !== "object") throw "no answer from the host";
  const r = reply as Reply;
  if (r.ok) return r.value ?? null;
  throw r.error;
}

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    __VELKIN__?: HostGlobal;
    __velkinEvent?: (event: string, payloadJson: string) => void;
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
  }
}

// Subscribers by event name; the host hands every event to `window.__velkinEvent`.
export class EventHub {
  private handlers = new Map<string, Set<EventHandler>>();

  add(event: string, handler: EventHandler): Unlisten {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    // A wrapper per subscription, so the same function subscribed twice is released once per call.
    const entry: EventHandler = (p) => handler(p);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  deliver(event: string, payload: unknown): void {
    const set = this.handlers.get(event);
    if (!set) return;
    for (const h of [...set]) {
      try {
        h(payload);
      } catch (e) {
        console.error(`event ${event}:`, e);
      }
    }
  }
}

// The desktop host: WebKit's reply-style script message handler "velkin".
export class WebKitTransport implements Transport {
  private hub = new EventHub();

  constructor(private readonly host: HostGlobal, private readonly channel: MessageHandler) {
    window.__velkinEvent = (event, payloadJson) => {
      let payload: unknown = null;
      try {
        payload = JSON.parse(payloadJson);
      } catch {
        return;
      }
      this.hub.deliver(event, payload);
    };
  }

  windowLabel(): string {
    return this.host.label;
  }

  platform(): string {
    return this.host.platform;
  }

  appVersion(): string {
    return this.host.version;
  }

  invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
    const body = args === undefined ? { invoke: command } : { invoke: command, args };
    const collecting = this.collecting;
    if (collecting) return new Promise((ok, fail) => collecting.push({ body, ok, fail }));
    return this.send(body);
  }

  shell(name: string, args?: Record<string, unknown>): Promise<unknown> {
    return this.send(args === undefined ? { shell: name } : { shell: name, args });
  }

  together<T>(make: () => T): T {
    return this.collect(make, (calls) => this.sendAll(calls));
  }

  afterTurn<T>(make: () => T): T {
    return this.collect(make, (calls) => {
      // The host runs calls in the order they come: a call made a few microtasks later (the
      // session's state at start) is not held behind a list of tens of MB.
      if (calls.length > 0) setTimeout(() => calls.forEach((c) => this.send(c.body).then(c.ok, c.fail)), 0);
    });
  }

  // Runs `make` with the calls it makes held, then hands them to `send`. Nested, the calls
  // go with the outer ones.
  private collect<T>(make: () => T, send: (calls: Gathered[]) => void): T {
    if (this.collecting) return make();
    const calls: Gathered[] = [];
    this.collecting = calls;
    try {
      return make();
    } finally {
      this.collecting = null;
      send(calls);
    }
  }

  private collecting: Gathered[] | null = null;

  private sendAll(calls: Gathered[]): void {
    if (calls.length === 0) return;
    if (calls.length === 1) {
      this.send(calls[0].body).then(calls[0].ok, calls[0].fail);
      return;
    }
    this.send({ batch: calls.map((c) => c.body) }).then(
      (list) => {
        calls.forEach((c, i) => {
          try {
            c.ok(unwrap(Array.isArray(list) ? list[i] : undefined));
          } catch (e) {
            c.fail(e);
          }
        });
      },
      (e) => calls.forEach((c) => c.fail(e)),
    );
  }

  private async send(body: Record<string, unknown>): Promise<unknown> {
    // Sent as text: a value WebKit cannot convert (a function) would leave the promise pending forever.
    const message = JSON.stringify(body);
    const raw = await this.channel.postMessage(message);
    let reply: unknown;
    try {
      reply = typeof raw === "string" ? JSON.parse(raw) : undefined;
    } catch {
      reply = undefined;
    }
    return unwrap(reply);
  }

  async listen(event: string, handler: EventHandler): Promise<Unlisten> {
    return this.hub.add(event, handler);
  }

  drawn(): void {
    // The desktop host loads its hidden windows' pages after this, and can print the time.
    void window.webkit?.messageHandlers?.drawn?.postMessage("");
  }
}

// No host at all (the page opened in a plain browser): every call is refused.
class NoHostTransport implements Transport {
  windowLabel(): string {
    return "main";
  }
  platform(): string {
    return "unknown";
  }
  appVersion(): string {
    return "";
  }
  async invoke(command: string): Promise<unknown> {
    throw `no desktop host to run ${command}`;
  }
  async listen(): Promise<Unlisten> {
    return () => {};
  }
}

function detect(): Transport {
  if (typeof window === "undefined") return new NoHostTransport();
  const host = window.__VELKIN__;
  const channel = window.webkit?.messageHandlers?.velkin;
  if (host && channel) return new WebKitTransport(host, channel);
  return new NoHostTransport();
}

let current: Transport | undefined;

export function getTransport(): Transport {
  if (!current) current = detect();
  return current;
}

export function setTransport(t: Transport): void {
  current = t;
}

// The calls `make` makes go to the host together where the transport can carry them so.
export function together<T>(make: () => T): T {
  const t = getTransport();
  return t.together ? t.together(make) : make();
}

// The calls `make` makes go to the host after the others of this turn, where the transport
// orders them so.
export function afterTurn<T>(make: () => T): T {
  const t = getTransport();
  return t.afterTurn ? t.afterTurn(make) : make();
}
