import { afterEach, describe, expect, it, vi } from "vitest";
import { type WebChannelTransport, connectWebChannel } from "./channel";
import type { BridgeObject } from "./contract";

interface ClientMessage {
  type: number;
  id?: number;
  object?: string;
  method?: number;
  signal?: number;
  args?: unknown[];
}

// What Qt 6.4's QWebChannel answers to the handshake for the backend's bridge
// object: plain names next to full signatures (several for an overload), the
// inherited QObject members, and objectName, whose notify signal is only ever
// announced through property updates.
const CALL = 6;
const REQUEST = 8;
const EVENT = 5;
const bonkoAtHandshake = {
  methods: [
    ["deleteLater", 3],
    ["deleteLater()", 3],
    ["call", CALL],
    ["call(QString,QString)", CALL],
    ["call(int)", 7],
    ["request", REQUEST],
    ["request(QString,QString)", REQUEST],
  ],
  properties: [[0, "objectName", [1, 2], ""]],
  signals: [
    ["destroyed", 0],
    ["destroyed(QObject*)", 0],
    ["destroyed()", 1],
    ["event", EVENT],
    ["event(QString,QString)", EVENT],
  ],
};

/**
 * Plays the backend's side of the channel over a transport shaped like the one
 * QtWebEngine injects: the page sends JSON text, and the server's messages
 * arrive as JSON text in `event.data`, one at a time.
 */
function fakeServer() {
  const received: ClientMessage[] = [];
  let handlerSetBeforeInit = false;
  const transport: WebChannelTransport = {
    send(data: string) {
      const message = JSON.parse(data) as ClientMessage;
      if (message.type === 3) handlerSetBeforeInit = typeof transport.onmessage === "function";
      received.push(message);
    },
  };
  const deliver = (text: string) => {
    const handler = transport.onmessage;
    if (!handler) throw new Error("the page set no handler on the transport");
    handler({ data: text });
  };
  const push = (message: unknown) => {
    deliver(JSON.stringify(message));
  };
  const ofType = (type: number) => received.filter((message) => message.type === type);
  const answerHandshake = (objects: unknown = { bonko: bonkoAtHandshake }) => {
    const [init] = ofType(3);
    if (init === undefined) throw new Error("the page sent no handshake");
    push({ data: objects, id: init.id, type: 10 });
  };
  return {
    scope: { qt: { webChannelTransport: transport } },
    received,
    ofType,
    push,
    deliver,
    answerHandshake,
    handlerSetBeforeInit: () => handlerSetBeforeInit,
  };
}

async function connected() {
  const server = fakeServer();
  const bridge = connectWebChannel(server.scope);
  server.answerHandshake();
  return { server, bonko: await bridge };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("the handshake", () => {
  it("asks for the objects, then tells the server it is idle, and offers bonko", async () => {
    const server = fakeServer();
    const bridge = connectWebChannel(server.scope);
    expect(server.received).toEqual([{ type: 3, id: expect.any(Number) as number }]);
    // The end-to-end spy relies on the handler being set before the first message.
    expect(server.handlerSetBeforeInit()).toBe(true);
    server.answerHandshake();
    const bonko: BridgeObject = await bridge;
    expect(server.received.slice(1)).toEqual([{ type: 4 }]);
    expect(bonko).toMatchObject({
      call: expect.any(Function) as unknown,
      request: expect.any(Function) as unknown,
      event: { connect: expect.any(Function) as unknown },
    });
  });

  it.each<{ name: string; scope: (server: ReturnType<typeof fakeServer>) => object; objects?: unknown; error: RegExp }>([
    { name: "no qt global", scope: () => ({}), error: /qt\.webChannelTransport is missing/ },
    { name: "a transport without send", scope: () => ({ qt: { webChannelTransport: {} } }), error: /qt\.webChannelTransport is missing/ },
    { name: "no bonko object", scope: (s) => s.scope, objects: { other: bonkoAtHandshake }, error: /no usable "bonko" object/ },
    {
      name: "a bonko object without the event signal",
      scope: (s) => s.scope,
      objects: { bonko: { ...bonkoAtHandshake, signals: [["destroyed", 0]] } },
      error: /no usable "bonko" object/,
    },
    { name: "a handshake answer that is no map of objects", scope: (s) => s.scope, objects: null, error: /no usable "bonko" object/ },
  ])("rejects clearly with $name", async ({ scope, objects, error }) => {
    const server = fakeServer();
    const bridge = connectWebChannel(scope(server));
    if (server.ofType(3).length > 0) server.answerHandshake(objects);
    await expect(bridge).rejects.toThrow(error);
  });
});

describe("calls", () => {
  it.each([
    { method: "call" as const, index: CALL },
    { method: "request" as const, index: REQUEST },
  ])("$method sends its arguments under the plain name's index and hands the reply to its own callback", async ({ method, index }) => {
    const { server, bonko } = await connected();
    const first = vi.fn();
    const second = vi.fn();
    bonko[method]("get_idle_time", "{}", first);
    bonko[method]("play_sound", '{"name":"goat.mp3"}', second);
    const [a, b] = server.ofType(6);
    expect(a).toEqual({ type: 6, object: "bonko", method: index, args: ["get_idle_time", "{}"], id: expect.any(Number) as number });
    expect(b).toEqual({ type: 6, object: "bonko", method: index, args: ["play_sound", '{"name":"goat.mp3"}'], id: expect.any(Number) as number });
    expect(a?.id).not.toBe(b?.id);

    server.push({ data: '{"ok":null}', id: b?.id, type: 10 });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledExactlyOnceWith('{"ok":null}');
    server.push({ data: '{"ok":42}', id: a?.id, type: 10 });
    expect(first).toHaveBeenCalledExactlyOnceWith('{"ok":42}');

    // A reply comes once: a repeat of its id is someone else's or no one's.
    server.push({ data: '{"ok":43}', id: a?.id, type: 10 });
    expect(first).toHaveBeenCalledTimes(1);
  });

  it("keeps answering later calls when a reply's handler throws", async () => {
    const { server, bonko } = await connected();
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    bonko.call("get_idle_time", "{}", () => {
      throw new Error("page fault");
    });
    const later = vi.fn();
    bonko.call("get_idle_time", "{}", later);
    const [a, b] = server.ofType(6);
    expect(() => {
      server.push({ data: '{"ok":1}', id: a?.id, type: 10 });
    }).not.toThrow();
    server.push({ data: '{"ok":2}', id: b?.id, type: 10 });
    expect(later).toHaveBeenCalledExactlyOnceWith('{"ok":2}');
    expect(logged).toHaveBeenCalledOnce();
  });
});

describe("signals", () => {
  it("connects once, then hands every emission to every listener", async () => {
    const { server, bonko } = await connected();
    const first = vi.fn();
    const second = vi.fn();
    bonko.event.connect(first);
    bonko.event.connect(second);
    expect(server.ofType(7)).toEqual([{ type: 7, object: "bonko", signal: EVENT }]);

    server.push({ args: ["slap", "null"], object: "bonko", signal: EVENT, type: 1 });
    server.push({ args: ["pause_request", '{"kind":"resume"}'], object: "bonko", signal: EVENT, type: 1 });
    for (const listener of [first, second]) {
      expect(listener.mock.calls).toEqual([
        ["slap", "null"],
        ["pause_request", '{"kind":"resume"}'],
      ]);
    }
  });

  it("keeps the other listeners when one throws", async () => {
    const { server, bonko } = await connected();
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const after = vi.fn();
    bonko.event.connect(() => {
      throw new Error("page fault");
    });
    bonko.event.connect(after);
    expect(() => {
      server.push({ args: ["slap", "null"], object: "bonko", signal: EVENT, type: 1 });
    }).not.toThrow();
    expect(after).toHaveBeenCalledExactlyOnceWith("slap", "null");
    expect(logged).toHaveBeenCalledOnce();
  });
});

describe("property updates", () => {
  it("are acknowledged with idle, each one, or the server sends no more", async () => {
    const { server } = await connected();
    const idleBefore = server.ofType(4).length;
    const update = { data: [{ object: "bonko", properties: { 0: "renamed" }, signals: { 2: ["renamed"] } }], type: 2 };
    server.push(update);
    server.push(update);
    expect(server.ofType(4).length - idleBefore).toBe(2);
  });
});

describe("what the page cannot read", () => {
  it.each([
    { name: "text that is not JSON", text: "{not json" },
    { name: "JSON that is not a message", text: "42" },
    { name: "null", text: "null" },
    { name: "an unknown type", text: '{"type":99,"id":0}' },
    { name: "a reply to an id never sent", text: '{"type":10,"id":999,"data":"{\\"ok\\":1}"}' },
    { name: "a reply whose id is not a number", text: '{"type":10,"id":"0","data":"{}"}' },
    { name: "a signal of an unknown object", text: '{"type":1,"object":"other","signal":5,"args":["slap","null"]}' },
    { name: "a signal nobody connected", text: '{"type":1,"object":"bonko","signal":0,"args":[]}' },
    { name: "a signal without arguments", text: '{"type":1,"object":"bonko","signal":5}' },
  ])("drops $name and goes on", async ({ text }) => {
    const { server, bonko } = await connected();
    const listener = vi.fn();
    const reply = vi.fn();
    bonko.event.connect(listener);
    bonko.call("get_idle_time", "{}", reply);
    const sentBefore = server.received.length;

    expect(() => {
      server.deliver(text);
    }).not.toThrow();
    expect(listener).not.toHaveBeenCalled();
    expect(reply).not.toHaveBeenCalled();
    expect(server.received).toHaveLength(sentBefore);

    const [pending] = server.ofType(6);
    server.push({ data: '{"ok":3}', id: pending?.id, type: 10 });
    server.push({ args: ["slap", "null"], object: "bonko", signal: EVENT, type: 1 });
    expect(reply).toHaveBeenCalledExactlyOnceWith('{"ok":3}');
    expect(listener).toHaveBeenCalledExactlyOnceWith("slap", "null");
  });
});
