// Records every message the page sends over its web channel transport, with the
// page's clock, by wrapping qt.webChannelTransport.send in place. The page's
// channel looks `send` up on each message, so once installed the spy sees every
// later call of the page's own code, not only calls made through the test hook.
//
// Installed right after the program starts, it is usually in place before the
// page's channel connects, but the page can be quicker. `installedInTime` says at
// once whether it was: the page's channel sets the transport's `onmessage`
// before it sends its init request. `sawChannelInit()` tells the same afterwards
// (the channel's first message is that request). Either is what makes "no call
// before X" checks meaningful.
export async function installBridgeSpy(page) {
  const installedInTime = await page.evaluate(() => {
    if (window.__bonkoBridgeSpy) return window.__bonkoBridgeSpyInTime;
    const transport = window.qt?.webChannelTransport;
    if (!transport) throw new Error('qt.webChannelTransport is missing');
    window.__bonkoBridgeSpyInTime = typeof transport.onmessage !== 'function';
    const original = transport.send;
    const log = [];
    window.__bonkoBridgeSpy = log;
    transport.send = function spiedSend(data) {
      let message = data;
      try {
        if (typeof data === 'string') message = JSON.parse(data);
      } catch {
        // keep the raw text
      }
      log.push({ at: Date.now(), message });
      return original.call(this, data);
    };
    return window.__bonkoBridgeSpyInTime;
  });

  const read = () => page.evaluate(() => window.__bonkoBridgeSpy.slice());
  return {
    installedInTime,
    messages: read,
    // The bridge's calls: [{ at, operation, args }] in the order sent. The page
    // invokes methods by index, so `request` (only the open-file dialog) is here too.
    async calls() {
      return (await read())
        .filter(({ message }) => message?.type === 6 && typeof message.args?.[0] === 'string')
        .map(({ at, message }) => ({ at, operation: message.args[0], args: message.args[1] }));
    },
    async sawChannelInit() {
      // QWebChannel's Init message type.
      return (await read()).some(({ message }) => message?.type === 3);
    },
  };
}
