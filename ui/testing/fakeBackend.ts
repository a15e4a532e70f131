import { vi } from "vitest";
import type { EventHandler, PageBackend, Unlisten } from "../backend/client";
import type { CommandArgs, CommandName, CommandResult, IdleReading } from "../backend/contract";

export interface FakeCall {
  cmd: CommandName;
  args: unknown;
}

/**
 * A stand-in for the backend client. `answers` decides each command's result:
 * a value, or an Error to reject with; `idle` is the idle time `get_idle_time`
 * reads, `quiet` the rest of its answer.
 * Subscriptions resolve at once unless `holdSubscriptions` is set, and `emit`
 * delivers an event to every handler subscribed so far. A command that is held
 * (`holdReplies`) is not answered until `releaseReply` lets its oldest waiting
 * call go on, reading `answers` as they are then. `store` is the backend's
 * durable store: what `load_store` answers, and where `store_values` writes
 * unless `writeError` is set.
 */
export function fakeBackend() {
  const calls: FakeCall[] = [];
  const handlers = new Map<string, EventHandler[]>();
  const answers: {
    idle: number | Error;
    /** What the backend says besides the idle time. */
    quiet: Omit<IdleReading, "idleSeconds">;
    play: Error | null;
    stop: Error | null;
    other: Error | null;
    desktop: CommandResult["desktop_preferences"];
  } = {
    idle: 0,
    quiet: { quiet: null, quietUntil: null, nagsHeld: false },
    play: null,
    stop: null,
    other: null,
    desktop: { visualAlert: false },
  };
  const store: {
    found: boolean;
    values: Record<string, string>;
    loadError: Error | null;
    writeError: Error | null;
  } = { found: true, values: {}, loadError: null, writeError: null };
  let listenFailures = 0;
  let failingEvent: string | null = null;
  let releaseSubscriptions: (() => void) | null = null;
  let held: Promise<void> | null = null;
  const heldReplies = new Map<CommandName, (() => void)[]>();

  const invoke = vi.fn(async <K extends CommandName>(cmd: K, args?: CommandArgs[K]): Promise<CommandResult[K]> => {
    calls.push({ cmd, args });
    await Promise.resolve();
    const waiting = heldReplies.get(cmd);
    if (waiting) {
      await new Promise<void>((resolve) => {
        waiting.push(resolve);
      });
    }
    const fail = (error: Error | null) => {
      if (error) throw error;
    };
    switch (cmd) {
      case "get_idle_time": {
        if (answers.idle instanceof Error) throw answers.idle;
        return { idleSeconds: answers.idle, ...answers.quiet } as CommandResult[K];
      }
      case "play_sound":
        fail(answers.play);
        break;
      case "desktop_preferences":
        fail(answers.other);
        return { ...answers.desktop } as CommandResult[K];
      case "stop_sound":
        fail(answers.stop);
        break;
      case "load_store":
        fail(store.loadError);
        return { found: store.found, values: { ...store.values } } as CommandResult[K];
      case "store_values": {
        fail(store.writeError);
        const { values } = args as CommandArgs["store_values"];
        for (const [key, text] of Object.entries(values)) {
          if (text === null) Reflect.deleteProperty(store.values, key);
          else store.values[key] = text;
        }
        store.found = true;
        break;
      }
      default:
        fail(answers.other);
    }
    return null as CommandResult[K];
  });

  const listen = vi.fn(async (event: string, handler: EventHandler): Promise<Unlisten> => {
    if (held) await held;
    if (listenFailures > 0 && (failingEvent === null || failingEvent === event)) {
      listenFailures -= 1;
      throw new Error("bridge not ready");
    }
    const list = handlers.get(event) ?? [];
    list.push(handler);
    handlers.set(event, list);
    return () => {
      handlers.set(
        event,
        (handlers.get(event) ?? []).filter((h) => h !== handler),
      );
    };
  });

  // What the open-file dialog gives back next: a path, null (cancelled), or an Error.
  const dialog: { answer: string | null | Error } = { answer: null };
  const openAudioFile = vi.fn(async (): Promise<string | null> => {
    await Promise.resolve();
    if (dialog.answer instanceof Error) throw dialog.answer;
    return dialog.answer;
  });

  // The log-in entry as the backend would find it on disk, and what reading or
  // writing it answers instead: an Error to reject with.
  const startAtLogin: { enabled: boolean; readError: Error | null; writeError: Error | null } = {
    enabled: false,
    readError: null,
    writeError: null,
  };
  const isStartAtLoginEnabled = vi.fn(async (): Promise<boolean> => {
    await Promise.resolve();
    if (startAtLogin.readError) throw startAtLogin.readError;
    return startAtLogin.enabled;
  });
  const setStartAtLogin = vi.fn(async (enabled: boolean): Promise<void> => {
    await Promise.resolve();
    if (startAtLogin.writeError) throw startAtLogin.writeError;
    startAtLogin.enabled = enabled;
  });

  const backend: PageBackend = {
    invoke: invoke as PageBackend["invoke"],
    listen,
    openAudioFile,
    isStartAtLoginEnabled,
    setStartAtLogin,
  };

  return {
    backend,
    invoke,
    listen,
    openAudioFile,
    dialog,
    startAtLogin,
    setStartAtLogin,
    calls,
    answers,
    store,
    /** Commands sent so far, by name only. */
    commands: () => calls.map((call) => call.cmd),
    callsOf: (cmd: CommandName) => calls.filter((call) => call.cmd === cmd),
    clearCalls: () => {
      calls.length = 0;
    },
    emit: (event: string, payload: unknown = null) => {
      for (const handler of handlers.get(event) ?? []) handler(payload);
    },
    /** The next `count` subscriptions fail: to any event, or to `event` only. */
    failNextSubscriptions: (count: number, event: string | null = null) => {
      listenFailures = count;
      failingEvent = event;
    },
    /** Calls of `cmd` from now on wait for `releaseReply`. */
    holdReplies: (cmd: CommandName) => {
      heldReplies.set(cmd, heldReplies.get(cmd) ?? []);
    },
    /** How many calls of `cmd` wait for their answer. */
    heldReplies: (cmd: CommandName) => heldReplies.get(cmd)?.length ?? 0,
    /** Answers the oldest waiting call of `cmd`; later calls are still held. */
    releaseReply: (cmd: CommandName) => {
      heldReplies.get(cmd)?.shift()?.();
    },
    holdSubscriptions: () => {
      held = new Promise((resolve) => {
        releaseSubscriptions = resolve;
      });
    },
    releaseSubscriptions: () => {
      held = null;
      releaseSubscriptions?.();
    },
  };
}
