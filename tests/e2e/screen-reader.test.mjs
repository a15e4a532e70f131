// What a screen reader on the desktop gets from the real program: the tree it
// reads over AT-SPI (the accessibility bus of at-spi2-core, started here for
// this session alone), through Qt's bridge and the web engine's tree of the
// page. The window is there under its title, and the page's document holds the
// dashboard's controls by name.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, test } from 'node:test';
import dbus from 'dbus-next';
import { startEnvironment } from './harness/environment.mjs';
import { isSameProcess, readProcStat } from './harness/proc-tree.mjs';
import { startProcess } from './harness/processes.mjs';
import { waitFor } from './harness/wait.mjs';
import { startDashboard } from './page-session.mjs';

const BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
const ACCESSIBLE = 'org.a11y.atspi.Accessible';
const ROOT = '/org/a11y/atspi/accessible/root';

let session;
let launcher;
let sessionBus;
let a11yBus;

/** One method call without introspection (Qt's objects are read as they are). */
async function call(bus, destination, path, iface, member, signature = '', body = []) {
  const reply = await bus.call(new dbus.Message({ destination, path, interface: iface, member, signature, body }));
  return reply.body;
}

before(async () => {
  session = await startEnvironment();
  launcher = startProcess(BUS_LAUNCHER, [], {
    env: {
      PATH: process.env.PATH,
      ...session.homeDirs,
      DISPLAY: session.display,
      DBUS_SESSION_BUS_ADDRESS: session.bus.address,
      // It keeps "screen reader on" in GSettings, and this bus can start no
      // settings service: without a store of its own the switch would not
      // hold, and the program would find accessibility off.
      GSETTINGS_BACKEND: 'memory',
    },
    name: 'at-spi-bus-launcher',
  });
  sessionBus = dbus.sessionBus({ busAddress: session.bus.address });
  const [address] = await waitFor(
    () => call(sessionBus, 'org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress').catch(() => null),
    { what: 'the accessibility bus' },
  );
  // What the desktop's "screen reader on" sets, which Qt's bridge looks at.
  await call(sessionBus, 'org.a11y.Bus', '/org/a11y/bus', 'org.freedesktop.DBus.Properties', 'Set', 'ssv', [
    'org.a11y.Status',
    'IsEnabled',
    new dbus.Variant('b', true),
  ]);
  a11yBus = dbus.sessionBus({ busAddress: address });
});

after(async () => {
  // The registry is started by the accessibility bus, outside the launcher's
  // process tree: it is found by its connection, to be stopped by its PID.
  const registry = await call(a11yBus, 'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetConnectionUnixProcessID', 's', [
    'org.a11y.atspi.Registry',
  ])
    .then(([pid]) => readProcStat(pid))
    .catch(() => null);
  a11yBus?.disconnect();
  sessionBus?.disconnect();
  await launcher?.stop();
  if (registry && isSameProcess(registry)) process.kill(registry.pid, 'SIGTERM');
  await session?.stop();
});

/** The accessible objects under `path`, depth first: role, name, and depth. */
async function accessibleTree(destination, path, depth = 0, nodes = []) {
  if (nodes.length > 500) return nodes;
  const [roleName] = await call(a11yBus, destination, path, ACCESSIBLE, 'GetRoleName');
  const [name] = await call(a11yBus, destination, path, 'org.freedesktop.DBus.Properties', 'Get', 'ss', [ACCESSIBLE, 'Name']);
  nodes.push({ role: roleName, name: name.value, depth });
  const [children] = await call(a11yBus, destination, path, ACCESSIBLE, 'GetChildren');
  for (const [childDestination, childPath] of children) await accessibleTree(childDestination, childPath, depth + 1, nodes);
  return nodes;
}

test('the window and the page reach a screen reader', { skip: !existsSync(BUS_LAUNCHER) && 'at-spi2-core is not installed', timeout: 120_000 }, async (t) => {
  const bonko = await startDashboard(session);
  t.after(() => bonko.stop());
  // The page's tree is built once the engine knows an assistive technology is
  // there: it fills in soon after the first questions.
  const tree = await waitFor(
    async () => {
      const [applications] = await call(a11yBus, 'org.a11y.atspi.Registry', ROOT, ACCESSIBLE, 'GetChildren');
      for (const [destination, path] of applications) {
        const nodes = await accessibleTree(destination, path);
        if (nodes.some((node) => node.role === 'push button' && node.name === 'Settings')) return nodes;
      }
      return null;
    },
    { what: "the dashboard's Settings button in the accessibility tree" },
  ).catch(async (error) => {
    const [applications] = await call(a11yBus, 'org.a11y.atspi.Registry', ROOT, ACCESSIBLE, 'GetChildren');
    const seen = [];
    for (const [destination, path] of applications) seen.push(...(await accessibleTree(destination, path)));
    throw new Error(`${error.message}; the tree: ${seen.map((node) => `${'  '.repeat(node.depth)}[${node.role}] ${node.name}`).join('\n')}`);
  });

  assert.ok(tree.some((node) => node.depth === 1 && node.name === 'Bonko'), 'no window named Bonko');
  assert.ok(tree.some((node) => node.role === 'document web' || node.role === 'web document'), 'no web document');
  assert.ok(tree.some((node) => node.name === 'Bonko! - Back to Work.'), "the document's title is not its name");
  const buttons = tree.filter((node) => node.role === 'push button').map((node) => node.name);
  assert.ok(buttons.includes('Settings'), `no button Settings among ${buttons.join(', ')}`);
  // A timed pause's button is named by its short text and what it does.
  for (const name of ['Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow 06:00']) {
    assert.ok(buttons.some((button) => button.includes(name)), `no button for ${name} among ${buttons.join(', ')}`);
  }
  assert.ok(buttons.every((name) => name !== ''), 'a button without a name');
});
