import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

// Our own configuration instead of the stock ones: those list the system's
// service directories, and bus activation would then start desktop services
// (portals, notification daemons, the accessibility bus) that nobody here started
// on purpose and that would outlive the bus. Anyone may own any name.
function busConfig(type, socketPath) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>${type}</type>
  <keep_umask/>
  <listen>unix:path=${socketPath}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

// A private dbus-daemon of `type` ("session" or "system") with its socket at
// root/socketName; resolves once it answers. `restart()` kills the daemon by its
// PID, as a crashed bus dies, and starts a new one on the same address: every
// client's connection is gone and only a client that connects again is back.
export async function startPrivateBus(root, { type, socketName }) {
  const socketPath = join(root, socketName);
  const configPath = join(root, `${type}-bus.conf`);
  writeFileSync(configPath, busConfig(type, socketPath));
  const name = type === 'session' ? 'dbus-daemon' : `dbus-daemon (${type})`;
  const handle = {
    address: null,
    socketPath,
    process: null,
    stop: () => handle.process.stop(),
    async restart() {
      await handle.crash();
      await start();
    },
    // Kills the daemon as `restart()` does and leaves the address without one
    // until `startAgain()`.
    async crash() {
      await handle.process.stop({ signal: 'SIGKILL' });
      // A killed daemon leaves its socket behind, and the new one would not bind.
      rmSync(socketPath, { force: true });
    },
    startAgain: () => start(),
  };
  async function start() {
    handle.process = startProcess('dbus-daemon', [`--config-file=${configPath}`, '--nofork', '--nopidfile', '--print-address=1'], {
      name,
    });
    const [printed] = await handle.process.waitForOutput(/^unix:\S+$/m, { timeoutMs: 15_000 });
    // Without the daemon's guid, as a desktop session hands the address out: a
    // client given the guid would refuse the daemon that replaces this one.
    const address = printed.trim().replace(/,guid=[0-9a-f]+$/, '');
    await waitFor(
      async () => {
        const { code } = await runCommand(
          'dbus-send',
          [`--bus=${address}`, '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.GetId'],
          { timeoutMs: 5_000 },
        );
        return code === 0;
      },
      { timeoutMs: 15_000, what: `the private ${type} bus` },
    );
    handle.address = address;
  }
  await start();
  return handle;
}

export function startDbusSession(root) {
  return startPrivateBus(root, { type: 'session', socketName: 'bus' });
}

// Whether `name` has an owner on the bus at `address` (a service that is up).
export async function busNameHasOwner(address, name) {
  const { code, stdout } = await runCommand(
    'dbus-send',
    [
      `--bus=${address}`,
      '--print-reply',
      '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner',
      `string:${name}`,
    ],
    { timeoutMs: 5_000 },
  );
  return code === 0 && /boolean true/.test(stdout);
}
