// Calls from the page that the bridge must refuse: wrong argument types, missing
// arguments, names that are not commands, operations outside the page's grant.
// Each is refused with a message that says what was wrong, runs nothing, and
// leaves the bridge working.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable } from './harness/x11-windows.mjs';

let session;
let bonko;
let tray;
let item;

before(async () => {
  session = await startEnvironment();
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
  // The page pushes its own detector settings before its splash ends; past the
  // splash, every change of state below is one the tests made.
  await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
  item = await session.tray.waitForItem();
  tray = await connectTrayClient(session.bus.address);
});

after(async () => {
  tray?.close();
  await bonko?.stop();
  await session?.stop();
});

const sound = { id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' };
const config = (overrides) => ({ micEnabled: false, micSensitivity: 0.5, usbEnabled: false, sounds: [sound], ...overrides });
const withoutKey = (object, key) => Object.fromEntries(Object.entries(object).filter(([name]) => name !== key));

// The tray tooltip follows the detector switches that set_feature_config stores,
// which makes it the outside view of whether a call changed anything.
async function tooltipTitle() {
  const [, , title] = (await tray.itemProperties(item)).ToolTip;
  return title;
}

const rejectedCalls = [
  { what: 'play_sound with a number for name', operation: 'play_sound', args: { name: 42 }, names: ['name', 'play_sound'] },
  { what: 'play_sound with a list for name', operation: 'play_sound', args: { name: ['bonkooo.mp3'] }, names: ['name', 'play_sound'] },
  {
    what: 'set_feature_config with a string for micEnabled',
    operation: 'set_feature_config',
    args: config({ micEnabled: 'yes', usbEnabled: true }),
    names: ['micEnabled', 'set_feature_config'],
  },
  {
    what: 'set_feature_config with 1 for a boolean',
    operation: 'set_feature_config',
    args: config({ micEnabled: true, usbEnabled: 1 }),
    names: ['usbEnabled', 'set_feature_config'],
  },
  {
    what: 'set_feature_config without usbEnabled',
    operation: 'set_feature_config',
    args: withoutKey(config({ micEnabled: true }), 'usbEnabled'),
    names: ['usbEnabled', 'set_feature_config'],
  },
  {
    what: 'set_feature_config with a sound that has no file',
    operation: 'set_feature_config',
    args: config({ micEnabled: true, usbEnabled: true, sounds: [withoutKey(sound, 'file')] }),
    names: ['sounds', 'set_feature_config'],
  },
  { what: 'a command name in the wrong case', operation: 'Get_idle_time', args: {}, names: ['Get_idle_time'] },
  { what: 'a command name with a trailing blank', operation: 'get_idle_time ', args: {}, names: ['get_idle_time '] },
  {
    what: 'an operation outside the page grant',
    operation: 'plugin:notification|notify',
    args: { title: 'hi' },
    names: ['plugin:notification|notify'],
    pattern: /not allowed|permission/i,
  },
];

test('a good call stores the detector switches (seen on the tray tooltip)', async () => {
  const before = await tooltipTitle();
  assert.deepEqual(await bonko.invoke('set_feature_config', config({ micEnabled: true })), { ok: true, value: null });
  await waitFor(async () => (await tooltipTitle()) !== before, { what: 'the tooltip to follow the switches' });
});

for (const { what, operation, args, names, pattern } of rejectedCalls) {
  test(`rejects ${what}, naming what was wrong, and changes nothing`, async () => {
    const tooltipBefore = await tooltipTitle();
    const result = await bonko.callRaw(operation, JSON.stringify(args));
    assert.equal(result.ok, false, `accepted: ${JSON.stringify(result)}`);
    assert.equal(typeof result.error, 'string');
    for (const name of names) assert.ok(result.error.includes(name), `"${result.error}" does not name ${name}`);
    if (pattern) assert.match(result.error, pattern);

    const idle = await bonko.invoke('get_idle_time', {});
    assert.equal(idle.ok, true, 'the bridge stopped answering after a rejected call');
    assert.ok(Number.isInteger(idle.value.idleSeconds) && idle.value.idleSeconds >= 0);
    assert.equal(await tooltipTitle(), tooltipBefore);
  });
}

test('the page hook rejects through invoke as well, with the backend message', async () => {
  const result = await bonko.invoke('play_sound', { name: 42 });
  assert.equal(result.ok, false);
  assert.match(result.error, /name/);
  assert.match(result.error, /play_sound/);
});

test('a good call after the rejected ones still changes the state', async () => {
  const before = await tooltipTitle();
  assert.deepEqual(await bonko.invoke('set_feature_config', config({ micEnabled: true, usbEnabled: true })), {
    ok: true,
    value: null,
  });
  await waitFor(async () => (await tooltipTitle()) !== before, { what: 'the tooltip to change' });
  assert.equal(bonko.process.exitInfo, null);
});
