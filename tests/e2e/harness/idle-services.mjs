import dbus from 'dbus-next';
import { waitFor } from './wait.mjs';

const { Message } = dbus;

const SCREEN_SAVER = 'org.freedesktop.ScreenSaver';
const KDE_SCREEN_SAVER = 'org.kde.screensaver';

// A stand-in for a desktop's screen saver service on the private session bus,
// run inside the test's own process (its connection goes with `stop()`; nothing
// lingers). GetSessionIdleTime answers `value` as it is, as both kinds of server
// do (KDE's screen locker in milliseconds, others in seconds), or is refused
// (`refuse: true`, as newer Plasma does on Wayland). With `kdeName` the same
// connection also holds KDE's own name, as KDE's screen locker does. With
// `delayMs` each answer is sent that long after the question, as a busy
// desktop's would be.
//
// A stand-in started while another one serves waits in the name's queue and
// takes over when that one stops, so the name is never without an owner.
export async function serveScreenSaver(busAddress, { value = 0, refuse = false, kdeName = false, delayMs = 0 } = {}) {
  const bus = dbus.sessionBus({ busAddress });
  // A connection closed by stop() may still report its end as an error.
  bus.on('error', () => {});
  let calls = 0;
  let stopped = false;
  bus.addMethodHandler((message) => {
    if (message.interface !== SCREEN_SAVER || message.member !== 'GetSessionIdleTime') return false;
    calls += 1;
    const reply = refuse
      ? Message.newError(message, 'org.freedesktop.DBus.Error.NotSupported', 'GetSessionIdleTime is not supported on Wayland')
      : Message.newMethodReturn(message, 'u', [value]);
    if (delayMs === 0) bus.send(reply);
    else setTimeout(() => !stopped && bus.send(reply), delayMs);
    return true;
  });
  const names = kdeName ? [SCREEN_SAVER, KDE_SCREEN_SAVER] : [SCREEN_SAVER];
  for (const name of names) await bus.requestName(name, 0);

  const ownerOf = async (name) => {
    const call = new Message({
      destination: 'org.freedesktop.DBus',
      path: '/org/freedesktop/DBus',
      interface: 'org.freedesktop.DBus',
      member: 'GetNameOwner',
      signature: 's',
      body: [name],
    });
    return bus.call(call).then((reply) => reply.body[0]).catch(() => null);
  };

  return {
    uniqueName: bus.name,
    calls: () => calls,
    // Resolves once this stand-in is the one that answers.
    serving: () =>
      waitFor(async () => (await ownerOf(SCREEN_SAVER)) === bus.name, { timeoutMs: 30_000, what: `${bus.name} to own ${SCREEN_SAVER}` }),
    // The names are handed on before the connection closes, so a question
    // asked meanwhile is answered by one stand-in or the next, never lost.
    async stop() {
      if (stopped) return;
      stopped = true;
      for (const name of names) await bus.releaseName(name).catch(() => {});
      bus.disconnect();
    },
  };
}
