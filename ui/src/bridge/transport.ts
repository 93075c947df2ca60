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
    return this.send(args === undefined ? { invoke: command } : { invoke: command, args });
  }

  shell(name: string, args?: Record<string, unknown>): Promise<unknown> {
    return this.send(args === undefined ? { shell: name } : { shell: name, args });
  }

  private async send(body: Record<string, unknown>): Promise<unknown> {
    // Sent as text: a value WebKit cannot convert (a function) would leave the promise pending forever.
    const message = JSON.stringify(body);
    const raw = await this.channel.postMessage(message);
    let reply: Reply | undefined;
    try {
      reply = typeof raw === "string" ? (JSON.parse(raw) as Reply) : undefined;
    } catch {
      reply = undefined;
    }
    if (!reply || typeof reply !== "object") throw "no answer from the host";
    if (reply.ok) return reply.value ?? null;
    throw reply.error;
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
