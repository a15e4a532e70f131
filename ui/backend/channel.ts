// The connection the page runs over inside the program: the QWebChannel the
// backend offers, and on it the `bonko` object the client talks to.
//
// The page speaks the channel's wire protocol itself instead of loading Qt's
// client as a separate script: a script the parser must wait for cost the start
// about a tenth of a second, and the page makes a small call every second for as
// long as it runs, so the path of one call is kept short. Only what the page uses
// is here: the handshake, calling methods, and signals.

import type { BridgeObject } from "./contract";

/** The message types of the QWebChannel protocol that this client sends or reads. */
const MessageType = {
  signal: 1,
  propertyUpdate: 2,
  init: 3,
  idle: 4,
  invokeMethod: 6,
  connectToSignal: 7,
  response: 10,
} as const;

/** What QtWebEngine injects as `qt.webChannelTransport`. */
export interface WebChannelTransport {
  send: (data: string) => void;
  onmessage?: ((event: { data: unknown }) => void) | null;
}

/** The globals that QtWebEngine provides to the page document. */
export interface QtGlobals {
  qt?: { webChannelTransport?: unknown };
}

type Listener = (...args: unknown[]) => void;
type ReplyHandler = (data: unknown) => void;

/** Any message from the server; every field is checked where it is read. */
interface ServerMessage {
  type?: unknown;
  id?: unknown;
  data?: unknown;
  object?: unknown;
  signal?: unknown;
  args?: unknown;
}

/** One object as the server describes it at the handshake; only the parts the page reads. */
interface ObjectInfo {
  methods?: unknown;
  signals?: unknown;
}

/** A published object on the page side: its methods and signals by name. */
type ChannelObject = Record<string, unknown>;

function isTransport(value: unknown): value is WebChannelTransport {
  return typeof value === "object" && value !== null && typeof (value as { send?: unknown }).send === "function";
}

/**
 * The server lists a method or signal under its plain name and, for each
 * overload, under its full signature; the page calls by plain name only.
 */
function plainEntries(list: unknown): [string, number][] {
  if (!Array.isArray(list)) return [];
  return list.filter(
    (entry): entry is [string, number] =>
      Array.isArray(entry) && typeof entry[0] === "string" && typeof entry[1] === "number" && !entry[0].includes("("),
  );
}

/** One web channel over a transport: the objects the server published, and the calls in flight. */
class WebChannel {
  readonly objects: Record<string, ChannelObject> = {};
  private readonly replies = new Map<number, ReplyHandler>();
  /** Listeners by object name, then by signal index. */
  private readonly listeners = new Map<string, Map<number, Listener[]>>();
  private nextId = 0;

  constructor(
    private readonly transport: WebChannelTransport,
    ready: (objects: Record<string, ChannelObject>) => void,
  ) {
    // Bound rather than an arrow function, so that the end-to-end tests can
    // reach this channel through the transport's handler.
    transport.onmessage = this.receive.bind(this);
    const id = this.expectReply((data) => {
      this.publish(data);
      // The server holds back batched property updates until the client says it is idle.
      this.send({ type: MessageType.idle });
      ready(this.objects);
    });
    this.send({ type: MessageType.init, id });
  }

  private send(message: object): void {
    this.transport.send(JSON.stringify(message));
  }

  private expectReply(handler: ReplyHandler): number {
    const id = this.nextId++;
    this.replies.set(id, handler);
    return id;
  }

  private publish(data: unknown): void {
    if (typeof data !== "object" || data === null) return;
    for (const [name, info] of Object.entries(data as Record<string, ObjectInfo | null>)) {
      if (typeof info !== "object" || info === null) continue;
      const object: ChannelObject = {};
      for (const [method, index] of plainEntries(info.methods)) {
        object[method] = (...args: unknown[]) => {
          const reply = args[args.length - 1];
          let id: number | undefined;
          if (typeof reply === "function") {
            args.pop();
            id = this.expectReply(reply as ReplyHandler);
          }
          this.send({ type: MessageType.invokeMethod, object: name, method: index, args, id });
        };
      }
      const bySignal = new Map<number, Listener[]>();
      this.listeners.set(name, bySignal);
      for (const [signal, index] of plainEntries(info.signals)) {
        object[signal] = {
          connect: (listener: Listener) => {
            const connected = bySignal.get(index);
            if (connected) {
              connected.push(listener);
              return;
            }
            bySignal.set(index, [listener]);
            this.send({ type: MessageType.connectToSignal, object: name, signal: index });
          },
        };
      }
      this.objects[name] = object;
    }
  }

  // A message the page cannot read is dropped: throwing here would only reach
  // QtWebEngine, and the channel has to go on serving the calls after it. A
  // faulty reply handler or listener is logged, and neither silences the others.
  private receive(event: { data: unknown }): void {
    let message: ServerMessage | null;
    try {
      message = (typeof event.data === "string" ? JSON.parse(event.data) : event.data) as ServerMessage | null;
    } catch {
      return;
    }
    if (typeof message !== "object" || message === null) return;
    switch (message.type) {
      case MessageType.response: {
        if (typeof message.id !== "number") return;
        const handler = this.replies.get(message.id);
        if (handler === undefined) return;
        this.replies.delete(message.id);
        try {
          handler(message.data);
        } catch (err) {
          console.error(err);
        }
        return;
      }
      case MessageType.signal: {
        if (typeof message.object !== "string" || typeof message.signal !== "number") return;
        if (!Array.isArray(message.args)) return;
        const listeners = this.listeners.get(message.object)?.get(message.signal);
        if (listeners === undefined) return;
        for (const listener of listeners) {
          try {
            listener(...(message.args as unknown[]));
          } catch (err) {
            console.error(err);
          }
        }
        return;
      }
      case MessageType.propertyUpdate:
        // The page reads no property, but the server sends no further update
        // until this one is acknowledged.
        this.send({ type: MessageType.idle });
        return;
      default:
        return;
    }
  }
}

function isBridgeObject(value: unknown): value is BridgeObject {
  if (typeof value !== "object" || value === null) return false;
  const { call, request, event } = value as Partial<Record<keyof BridgeObject, unknown>>;
  return (
    typeof call === "function" &&
    typeof request === "function" &&
    typeof event === "object" &&
    event !== null &&
    typeof (event as { connect?: unknown }).connect === "function"
  );
}

/** Opens the QWebChannel that the backend offers to the page. */
export function connectWebChannel(scope: QtGlobals = globalThis as QtGlobals): Promise<BridgeObject> {
  const transport = scope.qt?.webChannelTransport;
  if (!isTransport(transport)) {
    return Promise.reject(
      new Error(
        "Bonko backend unavailable: qt.webChannelTransport is missing (the page is not running inside the Bonko window)",
      ),
    );
  }
  return new Promise((resolve, reject) => {
    new WebChannel(transport, (objects) => {
      const bonko = objects.bonko;
      if (isBridgeObject(bonko)) resolve(bonko);
      else reject(new Error('Bonko backend unavailable: the web channel offers no usable "bonko" object'));
    });
  });
}
