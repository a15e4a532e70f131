import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

// A private bus in the system bus's place (the program finds it through
// DBUS_SYSTEM_BUS_ADDRESS), so that the login manager it talks to is a double
// and never the machine's. Anyone may own any name on it; nothing is activated.
function systemBusConfig(socketPath) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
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

export async function startSystemBus(root) {
  const socketPath = join(root, 'system-bus');
  const configPath = join(root, 'system-bus.conf');
  writeFileSync(configPath, systemBusConfig(socketPath));
  const daemon = startProcess(
    'dbus-daemon',
    [`--config-file=${configPath}`, '--nofork', '--nopidfile', '--print-address=1'],
    { name: 'dbus-daemon (system)' },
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
    { timeoutMs: 15_000, what: 'the private system bus' },
  );
  return { address, socketPath, process: daemon, stop: () => daemon.stop() };
}
