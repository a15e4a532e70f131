import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

// Our own configuration instead of --session: the stock session config lists the
// system's service directories, and bus activation would then start desktop
// services (portals, notification daemons, the accessibility bus) that nobody
// here started on purpose and that would outlive the bus.
function sessionBusConfig(socketPath) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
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

export async function startDbusSession(root) {
  const socketPath = join(root, 'bus');
  const configPath = join(root, 'session-bus.conf');
  writeFileSync(configPath, sessionBusConfig(socketPath));
  const daemon = startProcess(
    'dbus-daemon',
    [`--config-file=${configPath}`, '--nofork', '--nopidfile', '--print-address=1'],
    { name: 'dbus-daemon' },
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
    { timeoutMs: 15_000, what: 'the private session bus' },
  );
  return { address, socketPath, process: daemon, stop: () => daemon.stop() };
}
