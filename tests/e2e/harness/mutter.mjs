import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import dbus from 'dbus-next';
import { busNameHasOwner } from './dbus-session.mjs';
import { compositorEnv } from './home-dirs.mjs';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

const { Message } = dbus;

const REMOTE_DESKTOP = 'org.gnome.Mutter.RemoteDesktop';
const REMOTE_DESKTOP_SESSION = 'org.gnome.Mutter.RemoteDesktop.Session';
const IDLE_MONITOR = 'org.gnome.Mutter.IdleMonitor';

// evdev's code for the left Shift key: a press that types nothing.
const KEY_LEFTSHIFT = 42;

// GNOME's compositor as a headless Wayland display server of its own: a virtual
// monitor, no Xwayland, no seat (so no login manager), with its socket
// `socketName` in `runtimeDir` and its D-Bus services (the idle monitor, remote
// desktop) on the private session bus `busAddress`. Its settings live in memory,
// so nothing is read from or written to anyone's dconf.
//
// `input.pointerMotion()` and `input.key()` go through its remote desktop API,
// which feeds them to the compositor's input like a real device's.
export async function startMutter(root, { runtimeDir, busAddress, systemBusAddress, socketName = 'bonko-mutter' }) {
  const home = join(root, 'mutter-home');
  mkdirSync(home, { recursive: true });
  const mutter = startProcess(
    'mutter',
    ['--headless', '--virtual-monitor', '1280x800', '--no-x11', '--wayland-display', socketName],
    {
      env: {
        ...compositorEnv(home, { runtimeDir, busAddress, systemBusAddress }),
        GSETTINGS_BACKEND: 'memory',
      },
      name: 'mutter',
    },
  );

  const bus = dbus.sessionBus({ busAddress });
  // A connection closed by stop() may still report its end as an error.
  bus.on('error', () => {});
  const call = (destination, path, iface, member, signature = '', body = []) =>
    bus.call(new Message({ destination, path, interface: iface, member, signature, body }));

  const stop = async () => {
    bus.disconnect();
    return mutter.stop();
  };

  try {
    // The services are exported once the compositor is up; the socket comes last.
    await waitFor(
      async () => {
        if (mutter.exitInfo) throw new Error(`mutter exited\n${mutter.output()}`);
        return (
          existsSync(join(runtimeDir, socketName)) &&
          (await busNameHasOwner(busAddress, REMOTE_DESKTOP)) &&
          (await busNameHasOwner(busAddress, IDLE_MONITOR))
        );
      },
      { timeoutMs: 60_000, intervalMs: 100, what: "mutter's socket and its D-Bus services" },
    );
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n${mutter.output()}`, { cause: error });
  }

  // One remote desktop session for all input, made on first use. Mutter ends it
  // when the connection that made it goes, so it lives on this connection.
  let sessionPath = null;
  const session = async () => {
    if (!sessionPath) {
      const [path] = (await call(REMOTE_DESKTOP, '/org/gnome/Mutter/RemoteDesktop', REMOTE_DESKTOP, 'CreateSession')).body;
      await call(REMOTE_DESKTOP, path, REMOTE_DESKTOP_SESSION, 'Start');
      sessionPath = path;
    }
    return sessionPath;
  };
  const notify = async (member, signature, body) =>
    call(REMOTE_DESKTOP, await session(), REMOTE_DESKTOP_SESSION, member, signature, body);

  return {
    name: 'mutter',
    socketName,
    runtimeDir,
    output: () => mutter.output(),
    input: {
      pointerMotion: () => notify('NotifyPointerMotionRelative', 'dd', [4, 3]),
      async key() {
        await notify('NotifyKeyboardKeycode', 'ub', [KEY_LEFTSHIFT, true]);
        await notify('NotifyKeyboardKeycode', 'ub', [KEY_LEFTSHIFT, false]);
      },
    },
    stop,
  };
}
