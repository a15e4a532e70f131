// The connection the page runs over inside the program: the QWebChannel the
// backend offers, and on it the `bonko` object the client talks to.

import type { BridgeObject } from "./contract";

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
