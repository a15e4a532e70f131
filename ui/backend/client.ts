// The typed client the page uses: replies read and checked, events handed to
// their subscribers, over whatever connection it is given. It knows the wire
// (./contract) but not how the connection is made (./channel).

import {
  AUDIO_FILE_FILTER,
  type BridgeObject,
  type CommandArgs,
  type CommandName,
  type CommandResult,
  LATE_ANSWERING_COMMANDS,
  type NoArgs,
  type OpenDialogOptions,
  type ShellOperation,
  type ShellOperationArgs,
} from "./contract";

/** Commands whose arguments are all optional may be invoked without any. */
type ArgsParam<K extends CommandName> =
  NoArgs extends CommandArgs[K] ? [args?: CommandArgs[K]] : [args: CommandArgs[K]];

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

  const shell = <K extends ShellOperation>(
    operation: K,
    args: ShellOperationArgs[K],
    method: "call" | "request" = "call",
  ) => send(method, operation, JSON.stringify(args));

  async function openAudioFile(): Promise<string | null> {
    const options = { multiple: false, directory: false, filters: [AUDIO_FILE_FILTER] } satisfies OpenDialogOptions;
    const path = await shell("plugin:dialog|open", { options }, "request");
    if (path === null || typeof path === "string") return path;
    throw new Error(`The backend answered no path from the open-file dialog: ${JSON.stringify(path)}`);
  }

  async function isStartAtLoginEnabled(): Promise<boolean> {
    const enabled = await shell("plugin:autostart|is_enabled", {});
    if (typeof enabled === "boolean") return enabled;
    throw new Error(`The backend answered no state for start at login: ${JSON.stringify(enabled)}`);
  }

  async function setStartAtLogin(enabled: boolean): Promise<void> {
    await shell(enabled ? "plugin:autostart|enable" : "plugin:autostart|disable", {});
  }

  function invoke<K extends CommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<CommandResult[K]> {
    // The backend owns the result's shape; the maps in ./contract mirror it.
    const method = LATE_ANSWERING_COMMANDS.has(cmd) ? "request" : "call";
    return send(method, cmd, JSON.stringify(args ?? {})) as Promise<CommandResult[K]>;
  }

  async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
    const id = await shell("plugin:event|listen", { event });
    if (typeof id !== "number") {
      throw new Error(`The backend answered no listener id for event ${event}: ${JSON.stringify(id)}`);
    }
    const sub = { event, handler };
    subscriptions.add(sub);
    return () => {
      // Delivery stops at once; telling the backend may take a moment.
      if (!subscriptions.delete(sub)) return;
      shell("plugin:event|unlisten", { event, id }).catch((err: unknown) => {
        console.error(`Failed to stop listening to ${event}:`, err);
      });
    };
  }

  return { invoke, listen, callRaw, requestRaw, openAudioFile, isStartAtLoginEnabled, setStartAtLogin };
}
