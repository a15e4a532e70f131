// The page's only way to reach the native backend. Every call and every event
// goes through here, so the bridge's wire format lives in one place.
//
// Wire format: the backend publishes an object `bonko` on a QWebChannel. Its
// method `call(operation, argsJson)` answers JSON text, `{"ok": value}` or
// `{"error": message}`; its signal `event(name, payloadJson)` carries the
// events the page has subscribed to through `plugin:event|listen`. Operations
// that wait on the user (the open-file dialog) go through `request`, which has
// the same reply format but answers once the user is done, leaving the bridge
// free for other calls meanwhile.

/** One sound as the backend wants it: it only ever plays `file`. */
export interface SoundInfo {
  id: string;
  name: string;
  file: string;
}

export interface FeatureConfig {
  micEnabled: boolean;
  micSensitivity: number;
  usbEnabled: boolean;
  sounds: SoundInfo[];
  /** Whether another app using the microphone counts as the user being there; true when left out. */
  quietDuringCalls?: boolean;
  /** Whether a full-screen window or a kept-awake screen counts as the user being there; true when left out. */
  quietDuringPresentations?: boolean;
}

type NoArgs = Record<string, never>;

export interface CommandArgs {
  /** No name, or null, plays the default sound. */
  play_sound: { name?: string | null };
  stop_sound: NoArgs;
  show_main_window: NoArgs;
  get_idle_time: NoArgs;
  set_feature_config: FeatureConfig;
}

export interface CommandResult {
  play_sound: null;
  stop_sound: null;
  show_main_window: null;
  /** Whole seconds since the user was last there: typing, or on a call or presenting where those count. */
  get_idle_time: number;
  set_feature_config: null;
}

export type CommandName = keyof CommandArgs;

/** Commands whose arguments are all optional may be invoked without any. */
type ArgsParam<K extends CommandName> =
  NoArgs extends CommandArgs[K] ? [args?: CommandArgs[K]] : [args: CommandArgs[K]];

/** What `plugin:dialog|open` takes: one file, filtered by extension. */
export interface OpenDialogOptions {
  multiple: false;
  directory: false;
  filters: { name: string; extensions: string[] }[];
}

/** The import dialog's one filter: the formats the library offers to import. */
export const AUDIO_FILE_FILTER = { name: "Audio", extensions: ["mp3", "wav", "m4a"] };

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

export interface Backend {
  invoke: <K extends CommandName>(cmd: K, ...args: ArgsParam<K>) => Promise<CommandResult[K]>;
  listen: (event: string, handler: EventHandler) => Promise<Unlisten>;
  callRaw: (operation: string, argsJson: string) => Promise<unknown>;
  /** Like `callRaw`, for operations that wait on the user. */
  requestRaw: (operation: string, argsJson: string) => Promise<unknown>;
  /** The native open-file dialog, modal to the window: a full path, or null when cancelled. */
  openAudioFile: () => Promise<string | null>;
  /** Whether the session starts the program at log-in, as it stands on disk now. */
  isStartAtLoginEnabled: () => Promise<boolean>;
  /** Writes or removes the log-in entry; rejects with the backend's reason. */
  setStartAtLogin: (enabled: boolean) => Promise<void>;
}

/** The part of the client the page's components and hooks use; tests hand in a fake. */
export type PageBackend = Pick<
  Backend,
  "invoke" | "listen" | "openAudioFile" | "isStartAtLoginEnabled" | "setStartAtLogin"
>;

/** The `bonko` object as QWebChannel presents it to the page. */
export interface BridgeObject {
  call: (operation: string, argsJson: string, reply: (replyJson: unknown) => void) => void;
  request: (operation: string, argsJson: string, reply: (replyJson: unknown) => void) => void;
  event: { connect: (listener: (name: string, payloadJson: string) => void) => void };
}

export type ConnectBridge = () => Promise<BridgeObject>;

type Reply = { ok: true; value: unknown } | { ok: false; error: unknown };

function readReply(operation: string, replyJson: unknown): Reply {
  const malformed = (detail: string): Reply => ({
    ok: false,
    error: new Error(`Malformed reply from the backend to ${operation}: ${detail}`),
  });
  if (typeof replyJson !== "string") return malformed(`expected JSON text, got ${typeof replyJson}`);
  let reply: unknown;
  try {
    reply = JSON.parse(replyJson);
  } catch {
    return malformed(replyJson);
  }
  if (typeof reply === "object" && reply !== null) {
    if ("error" in reply) return { ok: false, error: reply.error };
    if ("ok" in reply) return { ok: true, value: reply.ok };
  }
  return malformed(replyJson);
}

/**
 * Builds a client over whatever `connect` yields. The connection is made on
 * first use and then shared by every call and subscription.
 */
export function createBackend(connect: ConnectBridge): Backend {
  let bridge: Promise<BridgeObject> | null = null;
  const subscriptions = new Set<{ event: string; handler: EventHandler }>();

  function dispatch(name: string, payloadJson: string): void {
    let payload: unknown;
    try {
      payload = JSON.parse(payloadJson);
    } catch (err) {
      console.error(`Malformed payload of backend event ${name}:`, err);
      return;
    }
    // A copy, so that a handler which unlistens does not disturb this round.
    for (const sub of [...subscriptions]) {
      if (sub.event !== name || !subscriptions.has(sub)) continue;
      try {
        sub.handler(payload);
      } catch (err) {
        console.error(err);
      }
    }
  }

  function connected(): Promise<BridgeObject> {
    if (bridge === null) {
      const attempt = connect().then((obj) => {
        obj.event.connect(dispatch);
        return obj;
      });
      // Forget a failed attempt so the next call tries again instead of
      // replaying the same failure for the life of the page.
      attempt.catch(() => {
        if (bridge === attempt) bridge = null;
      });
      bridge = attempt;
    }
    return bridge;
  }

  async function send(method: "call" | "request", operation: string, argsJson: string): Promise<unknown> {
    const obj = await connected();
    return new Promise((resolve, reject) => {
      obj[method](operation, argsJson, (replyJson) => {
        const reply = readReply(operation, replyJson);
        if (reply.ok) resolve(reply.value);
        // The backend's message is handed on untouched: callers log it as is.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        else reject(reply.error);
      });
    });
  }

  const callRaw = (operation: string, argsJson: string) => send("call", operation, argsJson);
  const requestRaw = (operation: string, argsJson: string) => send("request", operation, argsJson);

  async function openAudioFile(): Promise<string | null> {
    const options: OpenDialogOptions = { multiple: false, directory: false, filters: [AUDIO_FILE_FILTER] };
    const path = await requestRaw("plugin:dialog|open", JSON.stringify({ options }));
    if (path === null || typeof path === "string") return path;
    throw new Error(`The backend answered no path from the open-file dialog: ${JSON.stringify(path)}`);
  }

  async function isStartAtLoginEnabled(): Promise<boolean> {
    const enabled = await callRaw("plugin:autostart|is_enabled", "{}");
    if (typeof enabled === "boolean") return enabled;
    throw new Error(`The backend answered no state for start at login: ${JSON.stringify(enabled)}`);
  }

  async function setStartAtLogin(enabled: boolean): Promise<void> {
    await callRaw(enabled ? "plugin:autostart|enable" : "plugin:autostart|disable", "{}");
  }

  function invoke<K extends CommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<CommandResult[K]> {
    // The backend owns the result's shape; the maps above mirror its contract.
    return callRaw(cmd, JSON.stringify(args ?? {})) as Promise<CommandResult[K]>;
  }

  async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
    const id = await callRaw("plugin:event|listen", JSON.stringify({ event }));
    if (typeof id !== "number") {
      throw new Error(`The backend answered no listener id for event ${event}: ${JSON.stringify(id)}`);
    }
    const sub = { event, handler };
    subscriptions.add(sub);
    return () => {
      // Delivery stops at once; telling the backend may take a moment.
      if (!subscriptions.delete(sub)) return;
      callRaw("plugin:event|unlisten", JSON.stringify({ event, id })).catch((err: unknown) => {
        console.error(`Failed to stop listening to ${event}:`, err);
      });
    };
  }

  return { invoke, listen, callRaw, requestRaw, openAudioFile, isStartAtLoginEnabled, setStartAtLogin };
}

interface WebChannel {
  objects: Record<string, unknown>;
}

/** The globals that the page document's qwebchannel.js and QtWebEngine provide. */
export interface QtGlobals {
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: new (transport: unknown, ready: (channel: WebChannel) => void) => unknown;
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
  return new Promise((resolve, reject) => {
    const transport = scope.qt?.webChannelTransport;
    const Channel = scope.QWebChannel;
    if (transport === undefined) {
      throw new Error(
        "Bonko backend unavailable: qt.webChannelTransport is missing (the page is not running inside the Bonko window)",
      );
    }
    if (Channel === undefined) {
      throw new Error("Bonko backend unavailable: QWebChannel is missing (/qtwebchannel/qwebchannel.js did not load)");
    }
    new Channel(transport, (channel) => {
      const obj = channel.objects.bonko;
      if (isBridgeObject(obj)) resolve(obj);
      else reject(new Error('Bonko backend unavailable: the web channel offers no usable "bonko" object'));
    });
  });
}

const backend = createBackend(() => connectWebChannel());

export const { invoke, listen, callRaw, requestRaw, openAudioFile, isStartAtLoginEnabled, setStartAtLogin } = backend;
