// Records every message the page sends over its web channel transport, with the
// page's clock, by wrapping qt.webChannelTransport.send in place. The page's
// channel looks `send` up on each message, so once installed the spy sees every
// later call of the page's own code, not only calls made through the test hook.
//
// Two ways in:
// - `bridgeSpyScript` as one of launchBonko's `initScripts`, then
//   `bridgeSpyOn(page)`: the spy is in before the page's first script runs, so
//   it sees the channel's init request and every call from the first one on.
//   Checks of the form "no call before X" or "the first push carries Y" need this.
// - `installBridgeSpy(page)` on a page that is already running: it sees the calls
//   from then on, which is all that checks of later calls need.

// Runs in the page. False when the page has no web channel transport.
export function bridgeSpyScript() {
  if (window.__bonkoBridgeSpy) return true;
  const transport = window.qt?.webChannelTransport;
  if (!transport) return false;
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
  return true;
}

// The spy's record in `page` (installed either way).
export function bridgeSpyOn(page) {
  const read = () =>
    page.evaluate(() => {
      if (!window.__bonkoBridgeSpy) throw new Error('no bridge spy in the page');
      return window.__bonkoBridgeSpy.slice();
    });
  return {
    messages: read,
    // The bridge's calls: [{ at, operation, args }] in the order sent. The page
    // invokes methods by index, so `request` (the open-file dialog, play_sound) is here too.
    async calls() {
      return (await read())
        .filter(({ message }) => message?.type === 6 && typeof message.args?.[0] === 'string')
        .map(({ at, message }) => ({ at, operation: message.args[0], args: message.args[1] }));
    },
    // Whether the spy saw the channel's first message, its init request: true
    // for a spy that was in place from the page's first script.
    async sawChannelInit() {
      // QWebChannel's Init message type.
      return (await read()).some(({ message }) => message?.type === 3);
    },
  };
}

export async function installBridgeSpy(page) {
  if (!(await page.evaluate(bridgeSpyScript))) throw new Error('qt.webChannelTransport is missing');
  return bridgeSpyOn(page);
}
