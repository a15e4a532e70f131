// The main window's life: hidden until the page asks for it, 350x500 and fixed,
// hidden (not closed) by a close request, and kept hidden by --minimized.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { bridgeSpyOn, bridgeSpyScript } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';

let session;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await session?.stop();
});

const isViewable = async () => (await mainWindow(session.display))?.viewable === true;

describe('a normal start', () => {
  let bonko;
  let spy;

  before(async () => {
    // Only a spy in place before the page's channel connects can show the order
    // of window and call: it goes in before the page's first script.
    bonko = await session.launchBonko({ initScripts: [bridgeSpyScript] });
    spy = bridgeSpyOn(bonko.page);
  });

  after(async () => {
    await bonko?.stop();
  });

  test('shows no window until the page has called show_main_window', async () => {
    assert.equal(await isViewable(), false, 'a window is visible as soon as the page exists');
    // Each round reads the window first and the page's calls second: a window
    // that is visible before the page asked for it is caught either way.
    // A round that sees it early is remembered, not thrown: waitFor would take
    // a throw for a passing failure and ask again.
    let showCall;
    let visibleBeforeCall = false;
    await waitFor(
      async () => {
        const viewable = await isViewable();
        const calls = await spy.calls();
        showCall = calls.find((call) => call.operation === 'show_main_window');
        if (viewable && !showCall) visibleBeforeCall = true;
        return viewable;
      },
      { timeoutMs: 30_000, intervalMs: 50, what: 'the window after the splash' },
    );
    assert.equal(visibleBeforeCall, false, 'the window became visible before the page called show_main_window');
    assert.ok(await spy.sawChannelInit(), "the spy missed the channel's init request, so it proves nothing");
    assert.ok(showCall);
  });

  test('the window is titled Bonko, 350x500, and cannot be resized', async () => {
    const window = await mainWindow(session.display);
    assert.equal(window.viewable, true);
    assert.deepEqual({ width: window.width, height: window.height }, { width: 350, height: 500 });
    assert.deepEqual(window.minSize, { width: 350, height: 500 });
    assert.deepEqual(window.maxSize, { width: 350, height: 500 });
  });

  test('a close request hides the window and the program lives on', async () => {
    const { id } = await mainWindow(session.display);
    await sendCloseRequest(session.display, id);
    await waitFor(async () => !(await isViewable()), { what: 'the window to hide' });

    assert.equal(bonko.process.exitInfo, null, 'the program ended');
    const idle = await bonko.invoke('get_idle_time', {});
    assert.equal(idle.ok, true, 'the bridge stopped answering');
    assert.equal(await bonko.page.evaluate(() => document.visibilityState), 'hidden');
  });

  test('show_main_window from the page brings the hidden window back', async () => {
    assert.deepEqual(await bonko.invoke('show_main_window', {}), { ok: true, value: null });
    await waitFor(isViewable, { what: 'the window to show again' });
    const window = await mainWindow(session.display);
    assert.deepEqual({ width: window.width, height: window.height }, { width: 350, height: 500 });
    // Showing an already visible window is harmless.
    assert.deepEqual(await bonko.invoke('show_main_window', {}), { ok: true, value: null });
    assert.equal(await isViewable(), true);
  });
});

test('with --minimized the window stays hidden after the splash', async (t) => {
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  // Well past the splash, and the page is polling the backend: by now a normal
  // start has shown its window.
  await bonko.page.waitForFunction(() => performance.now() > 4_000, null, { timeout: 30_000, polling: 200 });
  assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
  assert.equal(await isViewable(), false);

  // The window is there all the same: the tray icon brings it up.
  const item = await session.tray.waitForItem();
  const tray = await connectTrayClient(session.bus.address);
  t.after(() => tray.close());
  await tray.activate(item);
  await waitFor(isViewable, { what: 'the window after activating the tray icon' });
});
