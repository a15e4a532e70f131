// The tray icon as a panel sees it over D-Bus: what the item says of itself, its
// Show / Quit menu (read whole or by group), a left click (Activate) that toggles
// the window, the tooltip that follows the detector switches, and a panel that
// comes up after the program.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import dbus from 'dbus-next';
import { connectTrayClient, findMenuEntry, plain } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';

const featurePush = (micEnabled, usbEnabled) => ({
  micEnabled,
  micSensitivity: 0.5,
  usbEnabled,
  sounds: [{ id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' }],
});

const tooltipTitle = (properties) => properties.ToolTip?.[2];

describe('with a panel running before the program', () => {
  let session;
  let bonko;
  let panel;
  let item;

  before(async () => {
    session = await startEnvironment();
    bonko = await session.launchBonko();
    panel = await connectTrayClient(session.bus.address);
    item = await session.tray.waitForItem();
    await bonko.bridgeReady();
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
  });

  after(async () => {
    panel?.close();
    await session?.stop();
  });

  test('the menu holds exactly Show and Quit, in that order', async () => {
    const layout = await panel.menuLayout(item);
    const labels = layout.children
      .filter((entry) => entry.properties.visible !== false)
      .map((entry) => entry.properties.label ?? `<${entry.properties.type ?? 'item'}>`);
    assert.deepEqual(labels, ['Show', 'Quit']);
  });

  test('the item names the program and is active, with its menu apart from a left click', async () => {
    const { Id, Title, Category, Status, ItemIsMenu } = await panel.itemProperties(item);
    assert.deepEqual(
      { Id, Title, Category, Status, ItemIsMenu },
      { Id: 'app.bonko.Bonko', Title: 'Bonko', Category: 'ApplicationStatus', Status: 'Active', ItemIsMenu: false },
    );
  });

  test('the tooltip follows each feature push, from the switches alone', async () => {
    const cases = [
      [false, false, 'Bonko! - Roasting productivity'],
      [true, false, 'Bonko! (Listening for Slaps)'],
      [false, true, 'Bonko! (USB Watcher on)'],
      [true, true, 'Bonko! (Mic + USB Active)'],
      [false, false, 'Bonko! - Roasting productivity'],
    ];
    for (const [mic, usb, expected] of cases) {
      assert.deepEqual(await bonko.invoke('set_feature_config', featurePush(mic, usb)), { ok: true, value: null });
      await waitFor(async () => tooltipTitle(await panel.itemProperties(item)) === expected, {
        what: `tooltip "${expected}"`,
        timeoutMs: 5_000,
      });
    }
    // A rejected push changes nothing, the tooltip included.
    const rejected = await bonko.invoke('set_feature_config', { ...featurePush(true, true), micEnabled: 'yes' });
    assert.equal(rejected.ok, false);
    assert.equal(tooltipTitle(await panel.itemProperties(item)), 'Bonko! - Roasting productivity');
  });

  test('a left click hides a visible window and shows a hidden one', async () => {
    assert.equal(await isMainWindowViewable(session.display), true);
    await panel.activate(item);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
    await panel.activate(item);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window to show' });
  });

  test('Show brings back a closed window with its page unchanged', async () => {
    await bonko.page.evaluate(() => {
      window.__trayTestMarker = 'still here';
    });
    const { id } = await mainWindow(session.display);
    await sendCloseRequest(session.display, id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });

    const show = findMenuEntry(await panel.menuLayout(item), 'Show');
    await panel.clickMenuEntry(item, show.id);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'Show to bring the window back' });
    assert.equal(await bonko.page.evaluate(() => window.__trayTestMarker), 'still here');

    // Show on a visible window keeps it visible.
    await panel.clickMenuEntry(item, show.id);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await isMainWindowViewable(session.display), true);
  });

  test('a panel that asks the menu by group gets the same entries, and Show works from a group', async () => {
    const menu = await panel.menu(item);
    const entries = (await panel.menuLayout(item)).children;
    const ids = entries.map((entry) => entry.id);
    const labels = plain(await menu.GetGroupProperties(ids, ['label']));
    assert.deepEqual(labels, [
      [ids[0], { label: 'Show' }],
      [ids[1], { label: 'Quit' }],
    ]);
    assert.deepEqual(plain(await menu.AboutToShowGroup([0, ...ids, 999])), [[], [999]]);
    await assert.rejects(menu.Event(999, 'clicked', new dbus.Variant('i', 0), 0), /no menu entry 999/);

    const { id } = await mainWindow(session.display);
    await sendCloseRequest(session.display, id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
    const show = findMenuEntry({ children: entries }, 'Show');
    assert.deepEqual(await menu.EventGroup([[show.id, 'clicked', new dbus.Variant('i', 0), 0]]), []);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'Show from a group to bring the window back' });
  });

  test('Quit ends the process with exit code 0', async () => {
    const quit = findMenuEntry(await panel.menuLayout(item), 'Quit');
    await panel.clickMenuEntry(item, quit.id);
    const exit = await Promise.race([
      bonko.process.exited,
      new Promise((resolve) => setTimeout(() => resolve('still running'), 20_000)),
    ]);
    assert.deepEqual(exit, { code: 0, signal: null, error: null });
  });
});

describe('with a panel that starts after the program', () => {
  let session;
  let panel;

  before(async () => {
    session = await startEnvironment({ trayHostDelayMs: 3_000 });
  });

  after(async () => {
    panel?.close();
    await session?.stop();
  });

  test('the icon is registered once the watcher appears, with its tooltip', async () => {
    const bonko = await session.launchBonko();
    await bonko.bridgeReady();
    // Pushed while no panel exists: the icon must carry it when it appears.
    assert.equal((await bonko.invoke('set_feature_config', featurePush(true, false))).ok, true);
    await session.tray.ready;
    const item = await session.tray.waitForItem({ timeoutMs: 15_000 });
    panel = await connectTrayClient(session.bus.address);
    const properties = await panel.itemProperties(item);
    assert.equal(tooltipTitle(properties), 'Bonko! (Listening for Slaps)');
    const labels = (await panel.menuLayout(item)).children.map((entry) => entry.properties.label);
    assert.deepEqual(labels, ['Show', 'Quit']);
  });
});

describe('with a panel and a session bus that restart', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment();
    bonko = await session.launchBonko();
    await bonko.bridgeReady();
    await session.tray.waitForItem();
    assert.equal((await bonko.invoke('set_feature_config', featurePush(false, true))).ok, true);
  });

  after(async () => {
    await session?.stop();
  });

  const readLog = () => readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');

  // The item must be on the bus and answer, with the menu and tooltip it had.
  async function assertItemAnswers() {
    const item = await session.tray.waitForItem({ timeoutMs: 15_000 });
    const panel = await connectTrayClient(session.bus.address);
    try {
      const properties = await panel.itemProperties(item);
      assert.equal(tooltipTitle(properties), 'Bonko! (USB Watcher on)');
      assert.equal(properties.Status, 'Active');
      const labels = (await panel.menuLayout(item)).children.map((entry) => entry.properties.label);
      assert.deepEqual(labels, ['Show', 'Quit']);
    } finally {
      panel.close();
    }
  }

  test('a restarted panel gets the item again', async () => {
    await session.tray.restart();
    await assertItemAnswers();
  });

  test('a restarted session bus gets the item again, and the program goes on', async () => {
    await session.bus.restart();
    await session.tray.restart();
    await assertItemAnswers();
    // The page and its commands never depended on the bus.
    assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
    assert.equal(bonko.process.exitInfo, null);
    assert.match(readLog(), / warning bonko\.dbus the session bus connection is lost; connecting again\n/);
  });

  test('a panel that comes up only after the program is back on a new bus gets the item too', async () => {
    const reconnections = () => readLog().match(/ connected to the session bus again/g)?.length ?? 0;
    const before = reconnections();
    await session.bus.restart();
    await waitFor(() => reconnections() > before, { timeoutMs: 15_000, what: 'the program on the new bus' });
    await session.tray.restart();
    await assertItemAnswers();
  });
});
