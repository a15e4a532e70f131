import { writeFileSync } from 'node:fs';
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
// root/socketName; resolves once it answers.
export async function startPrivateBus(root, { type, socketName }) {
  const socketPath = join(root, socketName);
  const configPath = join(root, `${type}-bus.conf`);
  writeFileSync(configPath, busConfig(type, socketPath));
  const daemon = startProcess(
    'dbus-daemon',
    [`--config-file=${configPath}`, '--nofork', '--nopidfile', '--print-address=1'],
    { name: type === 'session' ? 'dbus-daemon' : `dbus-daemon (${type})` },
  );
  const [printed] = await daemon.waitForOutput(/^unix:\S+$/m, { timeoutMs: 15_000 });
  const address = printed.trim();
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
  return { address, socketPath, process: daemon, stop: () => daemon.stop() };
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
