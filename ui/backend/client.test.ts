import { describe, expect, it, vi } from "vitest";
import { type Backend, createBackend } from "./client";
import type { BridgeObject, IdleReading } from "./contract";

interface Sent {
  operation: string;
  args: unknown;
}

/**
 * A stand-in for the backend's `bonko` object. Replies come a turn later, as
 * they do over the real channel; `answer` decides each reply's JSON text.
 */
function fakeBridge(answer: (operation: string, args: unknown) => unknown = () => '{"ok":null}') {
  const sent: Sent[] = [];
  const requested: Sent[] = [];
  const listeners: ((name: string, payloadJson: string) => void)[] = [];
  const send =
    (log: Sent[]) => (operation: string, argsJson: string, reply: (replyJson: unknown) => void) => {
      const args: unknown = JSON.parse(argsJson);
      log.push({ operation, args });
      queueMicrotask(() => {
        reply(answer(operation, args));
      });
    };
  const bridge: BridgeObject = {
    call: send(sent),
    request: send(requested),
    event: {
      connect: (listener) => {
        listeners.push(listener);
      },
    },
  };
  const emit = (name: string, payload: unknown) => {
    for (const listener of listeners) listener(name, JSON.stringify(payload));
  };
  return { bridge, sent, requested, emit, listeners };
}

function backendOver(bridge: BridgeObject) {
  const connect = vi.fn(() => Promise.resolve(bridge));
  return { backend: createBackend(connect), connect };
}

/** Lets every pending reply and continuation run. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("invoke", () => {
  const config = {
    micEnabled: true,
    micSensitivity: 0.25,
    usbEnabled: false,
    sounds: [{ id: "goat", name: "Goat", file: "goat.mp3" }],
  };
  it.each([
    { call: (b: Backend) => b.invoke("get_idle_time"), operation: "get_idle_time", args: {}, reply: '{"ok":42}', result: 42 },
    { call: (b: Backend) => b.invoke("stop_sound", {}), operation: "stop_sound", args: {}, reply: '{"ok":null}', result: null },
    {
      call: (b: Backend) => b.invoke("play_sound", { name: "goat.mp3" }),
      operation: "play_sound",
      args: { name: "goat.mp3" },
      reply: '{"ok":null}',
      result: null,
    },
    {
      call: (b: Backend) => b.invoke("play_sound", { name: null }),
      operation: "play_sound",
      args: { name: null },
      reply: '{"ok":null}',
      result: null,
    },
    {
      call: (b: Backend) => b.invoke("set_feature_config", config),
      operation: "set_feature_config",
      args: config,
      reply: '{"ok":null}',
      result: null,
    },
  ])("$operation sends its arguments as JSON and resolves the ok value", async ({ call, operation, args, reply, result }) => {
    const fake = fakeBridge(() => reply);
    const { backend } = backendOver(fake.bridge);
    await expect(call(backend)).resolves.toStrictEqual(result);
    // A sound's lookup may wait on a slow disk, so its answer comes through request.
    const [through, other] = operation === "play_sound" ? [fake.requested, fake.sent] : [fake.sent, fake.requested];
    expect(through).toStrictEqual([{ operation, args }]);
    expect(other).toStrictEqual([]);
  });

  it.each([
    { reply: `{"error":"❌ ERROR: Sound file 'nope.mp3' not found!"}`, rejection: "❌ ERROR: Sound file 'nope.mp3' not found!" },
    { reply: '{"error":"sending on a closed channel"}', rejection: "sending on a closed channel" },
    { reply: '{"error":""}', rejection: "" },
  ])("rejects with the backend's error string as given: $rejection", async ({ reply, rejection }) => {
    const { backend } = backendOver(fakeBridge(() => reply).bridge);
    await expect(backend.invoke("play_sound", { name: "nope.mp3" })).rejects.toBe(rejection);
  });

  it.each([
    { reply: "not json" },
    { reply: "{}" },
    { reply: "[1]" },
    { reply: { ok: 1 } },
  ])("rejects a malformed reply $reply with an Error", async ({ reply }) => {
    const { backend } = backendOver(fakeBridge(() => reply).bridge);
    await expect(backend.callRaw("get_idle_time", "{}")).rejects.toThrow(/^Malformed reply from the backend to get_idle_time/);
  });
});

describe("connection", () => {
  it("is made once and shared by overlapping calls", async () => {
    const fake = fakeBridge(() => '{"ok":0}');
    const { backend, connect } = backendOver(fake.bridge);
    await Promise.all([backend.invoke("get_idle_time"), backend.invoke("stop_sound"), backend.listen("slap", () => undefined)]);
    await backend.invoke("get_idle_time");
    expect(connect).toHaveBeenCalledTimes(1);
    expect(fake.listeners).toHaveLength(1);
  });

  it("is tried again after a failed attempt", async () => {
    const fake = fakeBridge(() => '{"ok":7}');
    const connect = vi
      .fn<() => Promise<BridgeObject>>()
      .mockRejectedValueOnce(new Error("no channel yet"))
      .mockResolvedValue(fake.bridge);
    const backend = createBackend(connect);
    await expect(backend.invoke("get_idle_time")).rejects.toThrow("no channel yet");
    await expect(backend.invoke("get_idle_time")).resolves.toBe(7);
    expect(connect).toHaveBeenCalledTimes(2);
  });
});

describe("listen", () => {
  function eventBackend() {
    let nextId = 10;
    const fake = fakeBridge((operation) => (operation === "plugin:event|listen" ? `{"ok":${nextId++}}` : '{"ok":null}'));
    return { fake, backend: backendOver(fake.bridge).backend };
  }

  it("delivers only its own event's payloads until unlistened", async () => {
    const { fake, backend } = eventBackend();
    const slaps: unknown[] = [];
    const usb: unknown[] = [];
    const unlistenSlap = await backend.listen("slap", (payload) => slaps.push(payload));
    await backend.listen("usb", (payload) => usb.push(payload));
    expect(fake.sent).toStrictEqual([
      { operation: "plugin:event|listen", args: { event: "slap" } },
      { operation: "plugin:event|listen", args: { event: "usb" } },
    ]);

    fake.emit("slap", null);
    fake.emit("usb", { port: 3 });
    fake.emit("slap", 2);
    expect(slaps).toStrictEqual([null, 2]);
    expect(usb).toStrictEqual([{ port: 3 }]);

    unlistenSlap();
    unlistenSlap();
    fake.emit("slap", 3);
    await settle();
    expect(slaps).toStrictEqual([null, 2]);
    expect(fake.sent.slice(2)).toStrictEqual([{ operation: "plugin:event|unlisten", args: { event: "slap", id: 10 } }]);
  });

  it("keeps other handlers of the same event when one unlistens", async () => {
    const { fake, backend } = eventBackend();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const unlistenFirst = await backend.listen("slap", (payload) => first.push(payload));
    await backend.listen("slap", (payload) => second.push(payload));
    unlistenFirst();
    fake.emit("slap", null);
    await settle();
    expect(first).toStrictEqual([]);
    expect(second).toStrictEqual([null]);
    expect(fake.sent.at(-1)).toStrictEqual({ operation: "plugin:event|unlisten", args: { event: "slap", id: 10 } });
  });

  it.each([
    { reply: '{"error":"event plugin unavailable"}', rejection: "event plugin unavailable" },
    { reply: '{"ok":"ten"}', rejection: new Error('The backend answered no listener id for event slap: "ten"') },
  ])("fails when the backend grants no listener: $reply", async ({ reply, rejection }) => {
    const fake = fakeBridge(() => reply);
    const { backend } = backendOver(fake.bridge);
    const handler = vi.fn();
    await expect(backend.listen("slap", handler)).rejects.toStrictEqual(rejection);
    fake.emit("slap", null);
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("openAudioFile", () => {
  it("asks for one audio file through request, not call", async () => {
    const { bridge, sent, requested } = fakeBridge(() => '{"ok":"/home/me/alarm.wav"}');
    await expect(backendOver(bridge).backend.openAudioFile()).resolves.toBe("/home/me/alarm.wav");
    expect(sent).toStrictEqual([]);
    expect(requested).toStrictEqual([
      {
        operation: "plugin:dialog|open",
        args: {
          options: {
            multiple: false,
            directory: false,
            filters: [{ name: "Audio", extensions: ["mp3", "wav", "m4a"] }],
          },
        },
      },
    ]);
  });

  it.each([
    { reply: '{"ok":null}', outcome: "resolves null", expected: null },
    { reply: '{"error":"a file dialog is already open"}', outcome: "rejects", expected: "a file dialog is already open" },
    { reply: '{"ok":["/a.wav"]}', outcome: "rejects", expected: /no path from the open-file dialog/ },
  ])("$outcome on $reply", async ({ reply, outcome, expected }) => {
    const { bridge } = fakeBridge(() => reply);
    const result = backendOver(bridge).backend.openAudioFile();
    if (outcome === "resolves null") await expect(result).resolves.toBeNull();
    else if (typeof expected === "string") await expect(result).rejects.toBe(expected);
    else await expect(result).rejects.toThrow(expected ?? undefined);
  });
});

// Checked by the type checker, never run: the argument maps refuse bad calls.
export function rejectedByTheTypeChecker(b: Backend) {
  // @ts-expect-error set_feature_config needs its configuration
  void b.invoke("set_feature_config");
  // @ts-expect-error micEnabled is a boolean
  void b.invoke("set_feature_config", { micEnabled: 1, micSensitivity: 0.5, usbEnabled: false, sounds: [] });
  // @ts-expect-error the name is a string or null
  void b.invoke("play_sound", { name: 42 });
  // @ts-expect-error no such command
  void b.invoke("play_sounds", {});
  const idle: Promise<IdleReading> = b.invoke("get_idle_time");
  // @ts-expect-error play_sound answers null
  const wrong: Promise<number> = b.invoke("play_sound");
  return [idle, wrong];
}
