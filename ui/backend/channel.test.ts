import { describe, expect, it } from "vitest";
import { type QtGlobals, connectWebChannel } from "./channel";
import type { BridgeObject } from "./contract";

describe("connectWebChannel", () => {
  const transport = { send: () => undefined };

  function channelOffering(objects: Record<string, unknown>): NonNullable<QtGlobals["QWebChannel"]> {
    return class {
      readonly objects = objects;
      constructor(given: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) {
        expect(given).toBe(transport);
        queueMicrotask(() => {
          ready(this);
        });
      }
    };
  }

  it.each<{ name: string; scope: QtGlobals; error: RegExp }>([
    { name: "no qt global", scope: { QWebChannel: channelOffering({}) }, error: /qt\.webChannelTransport is missing/ },
    { name: "no QWebChannel", scope: { qt: { webChannelTransport: transport } }, error: /QWebChannel is missing/ },
    {
      name: "no bonko object",
      scope: { qt: { webChannelTransport: transport }, QWebChannel: channelOffering({ other: {} }) },
      error: /no usable "bonko" object/,
    },
    {
      name: "a bonko object without the event signal",
      scope: { qt: { webChannelTransport: transport }, QWebChannel: channelOffering({ bonko: { call: () => undefined } }) },
      error: /no usable "bonko" object/,
    },
  ])("rejects clearly with $name", async ({ scope, error }) => {
    await expect(connectWebChannel(scope)).rejects.toThrow(error);
  });

  it("resolves the backend's bonko object", async () => {
    const bridge: BridgeObject = {
      call: () => undefined,
      request: () => undefined,
      event: { connect: () => undefined },
    };
    const scope = { qt: { webChannelTransport: transport }, QWebChannel: channelOffering({ bonko: bridge }) };
    await expect(connectWebChannel(scope)).resolves.toBe(bridge);
  });
});
