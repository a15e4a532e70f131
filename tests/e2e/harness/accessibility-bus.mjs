import dbus from 'dbus-next';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

const { Message } = dbus;
const ACCESSIBLE = 'org.a11y.atspi.Accessible';

// The desktop's accessibility bus, as a screen reader finds it: the real
// at-spi-bus-launcher on the private session bus (it starts the bus daemon and
// the registry of applications). A program joins it once its toolkit's bridge is
// on: Qt's, with QT_LINUX_ACCESSIBILITY_ALWAYS_ON, stands here for the screen
// reader that would switch it on (the launcher keeps that switch in GSettings,
// which this session has no service for).
// `tree()` reads the registry's tree as Orca would walk it: each node's role,
// name and children. `stop()` ends the launcher, which takes its bus with it.
export async function startAccessibilityBus(session) {
  const launcher = startProcess('/usr/libexec/at-spi-bus-launcher', [], {
    env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: session.bus.address, ...session.homeDirs },
    name: 'at-spi-bus-launcher',
  });
  const session_bus = dbus.sessionBus({ busAddress: session.bus.address });
  session_bus.on('error', () => {});
  const call = (bus, destination, path, iface, member, signature = '', body = []) =>
    bus.call(new Message({ destination, path, interface: iface, member, signature, body })).then((reply) => reply.body);
  const address = await waitFor(
    () => call(session_bus, 'org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress').then(([a]) => a, () => null),
    { what: 'the accessibility bus', timeoutMs: 20_000 },
  );
  const a11y = dbus.sessionBus({ busAddress: address });
  a11y.on('error', () => {});

  async function node(name, path, depth) {
    const [[nameVariant], [role], [children]] = await Promise.all([
      call(a11y, name, path, 'org.freedesktop.DBus.Properties', 'Get', 'ss', [ACCESSIBLE, 'Name']),
      call(a11y, name, path, ACCESSIBLE, 'GetRoleName'),
      call(a11y, name, path, ACCESSIBLE, 'GetChildren'),
    ]);
    const kids = depth > 0 ? await Promise.all(children.map(([childName, childPath]) => node(childName, childPath, depth - 1))) : [];
    return { role, name: nameVariant.value, children: kids };
  }

  return {
    tree: ({ depth = 30 } = {}) => node('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root', depth),
    async stop() {
      a11y.disconnect();
      session_bus.disconnect();
      await launcher.stop();
    },
  };
}

// Every node of `tree`, depth first.
export function accessibleNodes(tree) {
  return [tree, ...tree.children.flatMap(accessibleNodes)];
}
