// The visual alert as the desktop sees it: with "Visual alert" on, a nag raises one
// notification (through a stand-in notification service on the private bus) and
// the tray item asks for attention (`NeedsAttention`, with the badged image as its
// attention image, as the stand-in panel reads it on the item's signals); a repeat
// nag replaces the notification instead of adding one; a panel that restarts
// meanwhile gets the item still asking; input withdraws both. The window, while it
// is open but not the active one, asks the window manager for attention too
// (_NET_WM_STATE_DEMANDS_ATTENTION, carried out by a stand-in, since the private
// Xvfb has no window manager) until input, and a closed one stays closed. On an XEmbed tray,
// which knows no status, the docked icon shows the badged image instead. With no notification service the program nags
// on, with one line in its log. GNOME's visual bell, set in a private key file,
// turns the switch on by default.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { serveNotifications } from './harness/notification-service.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { startXembedTray } from './harness/xembed-tray.mjs';
import { focusWindow, followWindowStates, openWindow } from './harness/window-manager-state.mjs';
import { mainWindow, movePointer, netWmState, sendCloseRequest } from './harness/x11-windows.mjs';
import { chooseIdlePreset, clickTrayIcon, leaveSettings, openSettings, startDashboard } from './page-session.mjs';

const THRESHOLD_S = 10;
const DEMANDS_ATTENTION = '_NET_WM_STATE_DEMANDS_ATTENTION';

const asking = (shown) => shown.status === 'NeedsAttention';
const notAsking = (shown) => shown.status === 'Active';

const nagsPlayed = async (spy) =>
  (await spy.calls()).filter(({ operation, args }) => operation === 'play_sound' && JSON.parse(args).nag === true);

const visualSwitch = (page) => page.getByRole('switch', { name: 'Visual alert' });

/** The idle seconds a nag's notification says, or NaN for another text. */
const idleSaid = (body) => Number(/^Idle for (\d+) seconds$/.exec(body)?.[1]);

describe('a nag you can see', () => {
  let session;
  let bonko;
  let panel;
  let item;
  let service;
  let spy;
  let windowStates;
  let windowId;
  let pointerX = 10;
  // Input the X server counts: the user is back.
  const userInput = async () => {
    pointerX = pointerX === 10 ? 20 : 10;
    await movePointer(session.display, pointerX, 10);
  };

  before(async () => {
    session = await startEnvironment();
    service = await serveNotifications(session.bus.address);
    windowStates = await followWindowStates(session.display);
    bonko = await startDashboard(session);
    windowId = Number((await mainWindow(session.display)).id);
    panel = await connectTrayClient(session.bus.address);
    item = await session.tray.waitForShown(notAsking, { what: 'the item, not asking for attention' });
    // The attention image is there from the start, a different picture of the same sizes.
    const sizes = (images) => images.map(({ width, height }) => [width, height]);
    assert.ok(item.icon.length > 0);
    assert.deepEqual(sizes(item.attentionIcon), sizes(item.icon));
    for (const [index, image] of item.attentionIcon.entries()) assert.notEqual(image.digest, item.icon[index].digest);
    // The switch goes on under the three minutes the program starts with, which
    // no start takes: no nag can come before the first test's own input.
    await openSettings(bonko.page);
    // No visual bell in this session: off until the user turns it on.
    assert.equal(await visualSwitch(bonko.page).getAttribute('aria-checked'), 'false');
    await visualSwitch(bonko.page).click();
    assert.equal(await visualSwitch(bonko.page).getAttribute('aria-checked'), 'true');
    await leaveSettings(bonko.page);
    spy = await installBridgeSpy(bonko.page);
  });

  after(async () => {
    panel?.close();
    await service?.stop();
    await windowStates?.stop();
    await session?.stop();
  });

  // The window's requests for attention so far: 'add' or 'remove', in order.
  const attentionRequests = (events = windowStates.events()) =>
    events
      .filter(({ kind, id, atoms }) => kind === 'state' && id === windowId && atoms.includes(DEMANDS_ATTENTION))
      .map(({ action }) => action);
  // A nag comes a threshold after input; a withdrawal at the next poll.
  const waitForAttentionRequests = (count, what, timeoutMs = 60_000) =>
    waitFor(() => attentionRequests().length >= count, { what, timeoutMs });
  const demandsAttention = async () => (await netWmState(session.display, windowId)).includes(DEMANDS_ATTENTION);

  test('the attention image is the icon with a red badge, in the byte order panels read', async () => {
    const { IconPixmap, AttentionIconPixmap } = await panel.itemProperties(item);
    assert.equal(AttentionIconPixmap.length, IconPixmap.length);
    for (const [index, [width, height, attention]] of AttentionIconPixmap.entries()) {
      const [, , plainBytes] = IconPixmap[index];
      // ARGB, most significant byte first, row after row.
      const argb = (bytes, x, y) => [...bytes.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)];
      const side = width * 0.45;
      const badge = [Math.floor(width - 1 - side / 2), Math.floor(1 + side / 2)];
      assert.deepEqual(argb(attention, ...badge), [0xff, 0xd0, 0x10, 0x20], `the badge at ${width}x${height}`);
      assert.notDeepEqual(argb(plainBytes, ...badge), [0xff, 0xd0, 0x10, 0x20]);
      const awayFromBadge = [Math.floor(width / 4), Math.floor((3 * height) / 4)];
      assert.deepEqual(argb(attention, ...awayFromBadge), argb(plainBytes, ...awayFromBadge));
    }
  });

  test('a nag raises one notification and the tray icon asks for attention', async () => {
    // The idle period starts here, and only then is the threshold lowered.
    await userInput();
    await chooseIdlePreset(bonko.page, `${THRESHOLD_S}s`);
    const notify = await service.waitForCall((call) => call.member === 'Notify', {
      what: 'the first nag notification',
      timeoutMs: 60_000,
    });
    assert.equal((await nagsPlayed(spy)).length, 1);
    // Made at the first poll at or past the threshold: a poll that comes late
    // (a busy machine) reads a second or more past it, and the body says so.
    assert.ok(idleSaid(notify.body) >= THRESHOLD_S, notify.body);
    assert.deepEqual(
      {
        summary: notify.summary,
        replacesId: notify.replacesId,
        expireTimeout: notify.expireTimeout,
        desktopEntry: notify.hints['desktop-entry'],
      },
      {
        summary: 'Bonko',
        replacesId: 0,
        expireTimeout: 0,
        desktopEntry: 'app.bonko.Bonko',
      },
    );
    assert.equal(service.shown().length, 1);
    await session.tray.waitForShown(asking, { what: 'the item asking for attention', timeoutMs: 5_000 });
    assert.deepEqual(session.tray.signals('NewStatus'), [['NeedsAttention']]);
    assert.equal(session.tray.signals('NewAttentionIcon').length, 1);
    assert.equal((await panel.itemProperties(item)).Status, 'NeedsAttention');
    // The window took the focus when it was shown: the user would see it.
    assert.equal(await bonko.page.evaluate(() => document.hasFocus()), true);
    assert.deepEqual(attentionRequests(), []);
  });

  test('a repeat nag replaces the notification rather than adding one', async () => {
    const [first] = service.shown();
    const firstAt = service.calls.findIndex((call) => call.member === 'Notify');
    const second = await service.waitForCall((call, index) => index > firstAt && call.member === 'Notify', {
      what: 'the repeat nag notification',
      timeoutMs: 30_000,
    });
    // At a further multiple of the threshold than the first.
    const step = (body) => Math.floor(idleSaid(body) / THRESHOLD_S);
    assert.ok(step(second.body) > step(first.body), `${first.body}, then ${second.body}`);
    assert.equal(second.replacesId, first.id);
    assert.deepEqual(
      service.shown().map(({ id, body }) => ({ id, body })),
      [{ id: first.id, body: second.body }],
    );
    // Still asking, and not announced again.
    assert.equal((await panel.itemProperties(item)).Status, 'NeedsAttention');
    assert.deepEqual(session.tray.signals('NewStatus'), [['NeedsAttention']]);
  });

  test('a panel that restarts while the nag is unanswered gets the item still asking', async () => {
    const before = item;
    await session.tray.restart();
    item = await session.tray.waitForShown(() => true, { what: 'the item on the restarted panel', timeoutMs: 15_000 });
    assert.notEqual(item.service, before.service);
    assert.equal(item.status, 'NeedsAttention');
    assert.deepEqual(item.attentionIcon, before.attentionIcon);
    assert.equal((await panel.itemProperties(item)).Status, 'NeedsAttention');
  });

  test('input withdraws the notification and the attention', async () => {
    const [shown] = service.shown();
    await userInput();
    await service.waitForCall((call) => call.member === 'CloseNotification' && call.id === shown.id, {
      what: 'the notification to be withdrawn',
      timeoutMs: 10_000,
    });
    assert.deepEqual(service.shown(), []);
    await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 5_000 });
    // The restarted panel heard only the end of the attention.
    assert.deepEqual(session.tray.signals('NewStatus'), [['Active']]);
    assert.equal((await panel.itemProperties(item)).Status, 'Active');
    // Only the one.
    assert.equal(service.calls.filter((call) => call.member === 'CloseNotification').length, 1);
  });

  test('an open window that is not the active one asks for attention until input, at every nag', async () => {
    const other = await openWindow(session.display);
    try {
      await focusWindow(session.display, other.id);
      await bonko.page.waitForFunction(() => !document.hasFocus(), null, { polling: 100, timeout: 10_000 });
      const before = attentionRequests().length;
      await waitForAttentionRequests(before + 1, 'the window to ask for attention at the nag');
      assert.deepEqual(attentionRequests().slice(before), ['add']);
      assert.ok(await demandsAttention());
      await session.tray.waitForShown(asking, { what: 'the item asking for attention', timeoutMs: 5_000 });
      // Input on the other window: the window manager would keep the mark until the
      // window is activated, so the program withdraws it itself.
      await userInput();
      await waitForAttentionRequests(before + 2, 'the window to withdraw its request', 10_000);
      assert.deepEqual(attentionRequests().slice(before), ['add', 'remove']);
      assert.equal(await demandsAttention(), false);
      await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 5_000 });
      // Withdrawn, not merely taken off: the next nag asks again.
      await waitForAttentionRequests(before + 3, 'the window to ask again at the next nag');
      assert.ok(await demandsAttention());
      await userInput();
      await waitForAttentionRequests(before + 4, 'the window to withdraw its second request', 10_000);
      assert.deepEqual(attentionRequests().slice(before), ['add', 'remove', 'add', 'remove']);
      await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 5_000 });
    } finally {
      await other.stop();
    }
  });

  test('a closed window asks for nothing and stays closed', async () => {
    await sendCloseRequest(session.display, String(windowId));
    await waitFor(() => windowStates.events().some(({ kind, id }) => kind === 'unmap' && id === windowId), {
      what: 'the window to close',
    });
    const closedAt = windowStates.events().length;
    await session.tray.waitForShown(asking, { what: 'the item asking at a nag', timeoutMs: 60_000 });
    await userInput();
    await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 10_000 });
    assert.equal((await mainWindow(session.display)).viewable, false);
    // Opened again by the user: the program's requests reach the X server in the
    // order it made them, so any it made while closed came before this map.
    await clickTrayIcon(session);
    const isOurMap = (event, at) => at >= closedAt && event.kind === 'map' && event.id === windowId;
    const mapped = await waitFor(
      () => {
        const index = windowStates.events().findIndex(isOurMap);
        return index >= 0 && index;
      },
      { what: 'the window opened again' },
    );
    assert.deepEqual(attentionRequests(windowStates.events().slice(closedAt, mapped)), []);
    assert.equal(await demandsAttention(), false);
  });

  test('a user back while the notification is on its way has it withdrawn once it is known', async () => {
    service.replyDelayMs = 2_000;
    const known = service.calls.length;
    const notify = await service.waitForCall((call, index) => index >= known && call.member === 'Notify', {
      what: 'a nag notification',
      timeoutMs: 60_000,
    });
    await userInput();
    await service.waitForCall((call) => call.member === 'CloseNotification' && call.id === notify.id, {
      what: 'the late notification to be withdrawn',
      timeoutMs: 10_000,
    });
    assert.deepEqual(service.shown(), []);
    assert.equal(service.calls.length, known + 2, JSON.stringify(service.calls.slice(known)));
    await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 5_000 });
    service.replyDelayMs = 0;
  });

  test('with no notification service the program nags on, with one line in its log', async () => {
    await service.stop();
    const before = (await nagsPlayed(spy)).length;
    await userInput();
    // Two nags without the service: the first finds it gone, the second finds it gone again.
    await waitFor(async () => (await nagsPlayed(spy)).length >= before + 2, {
      what: 'two nags without a notification service',
      timeoutMs: 60_000,
    });
    await session.tray.waitForShown(asking, { what: 'the item asking for attention', timeoutMs: 5_000 });
    const log = readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');
    const lines = log.split('\n').filter((line) => line.includes('No desktop notification can be shown'));
    assert.equal(lines.length, 1, log);
    await userInput();
    await session.tray.waitForShown(notAsking, { what: 'the item no longer asking', timeoutMs: 10_000 });
  });

  test('a notification still shown when the program quits goes with it', async () => {
    service = await serveNotifications(session.bus.address);
    const notify = await service.waitForCall((call) => call.member === 'Notify', {
      what: 'a nag notification from the service that came back',
      timeoutMs: 60_000,
    });
    await bonko.stop();
    assert.deepEqual(service.calls.at(-1), { member: 'CloseNotification', id: notify.id });
    assert.deepEqual(service.shown(), []);
  });
});

describe('a nag you can see on an XEmbed tray', () => {
  let session;
  let tray;
  let bonko;
  let icon;
  let plainPixels;

  before(async () => {
    session = await startEnvironment({ trayHost: false });
    tray = await startXembedTray(session.display);
    bonko = await startDashboard(session);
    icon = await tray.waitForDocked();
    // Drawn before the switch is on, so no nag can have badged it yet.
    plainPixels = await waitFor(
      async () => {
        const pixels = await tray.pixels(icon);
        return pixels.drawn && pixels.digest;
      },
      { what: 'the docked icon drawn' },
    );
    await chooseIdlePreset(bonko.page, `${THRESHOLD_S}s`);
    await openSettings(bonko.page);
    await visualSwitch(bonko.page).click();
    assert.equal(await visualSwitch(bonko.page).getAttribute('aria-checked'), 'true');
    await leaveSettings(bonko.page);
  });

  after(async () => {
    await tray?.stop();
    await session?.stop();
  });

  test('the docked icon shows the badge while the nag is unanswered, and loses it on input', async () => {
    const digest = async () => (await tray.pixels(icon)).digest;
    const spy = await installBridgeSpy(bonko.page);
    await movePointer(session.display, 10, 10);
    await waitFor(async () => (await nagsPlayed(spy)).length >= 1, { what: 'a nag', timeoutMs: 60_000 });
    await waitFor(async () => (await digest()) !== plainPixels, { what: 'the badged icon', timeoutMs: 5_000 });
    await movePointer(session.display, 20, 10);
    await waitFor(async () => (await digest()) === plainPixels, { what: 'the plain icon again', timeoutMs: 10_000 });
  });
});

describe('a desktop that asks for visual alerts', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment();
    // GSettings from a key file of this session's own, with GNOME's visual bell on.
    const settingsDir = join(session.homeDirs.XDG_CONFIG_HOME, 'glib-2.0', 'settings');
    mkdirSync(settingsDir, { recursive: true });
    writeFileSync(join(settingsDir, 'keyfile'), '[org/gnome/desktop/wm/preferences]\nvisual-bell=true\n');
    bonko = await startDashboard(session, { env: { GSETTINGS_BACKEND: 'keyfile' } });
  });

  after(async () => {
    await session?.stop();
  });

  test('turns the switch on until the user chooses otherwise', async () => {
    assert.deepEqual(await bonko.invoke('desktop_preferences', {}), { ok: true, value: { visualAlert: true } });
    await openSettings(bonko.page);
    assert.equal(await visualSwitch(bonko.page).getAttribute('aria-checked'), 'true');
    assert.equal(await bonko.page.evaluate(() => localStorage.getItem('bonko_visual_alert')), null);
  });
});
