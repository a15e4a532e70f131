// What the page draws while nobody can see it: nothing. Started minimised or
// closed to the tray, the page asks for no animation frames, its endless
// animations stand paused and the dashboard's bars keep still; shown again,
// all of it moves.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';
import { openSettings, startDashboard, waitForDashboard } from './page-session.mjs';

const WATCH_MS = 2_000;

let session;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await session?.stop();
});

// Watches the page for `WATCH_MS` from inside it, on timers (a hidden page gets
// no animation frames, which is the point): how many animation frames it got,
// how many different looks the dashboard's bars had, and the play states of its
// endless animations.
function watchMotion(page) {
  return page.evaluate(async (watchMs) => {
    let frames = 0;
    let watching = true;
    const onFrame = () => {
      frames += 1;
      if (watching) requestAnimationFrame(onFrame);
    };
    requestAnimationFrame(onFrame);
    const barLooks = new Set();
    const sampleBars = () => {
      const bars = [...document.querySelectorAll('.activity-bars__bar')];
      barLooks.add(bars.map((bar) => getComputedStyle(bar).height).join(' '));
    };
    sampleBars();
    const sampler = setInterval(sampleBars, 25);
    await new Promise((resolve) => setTimeout(resolve, watchMs));
    clearInterval(sampler);
    watching = false;
    const endless = document.getAnimations().filter((animation) => animation.effect?.getTiming().iterations === Infinity);
    return {
      visibility: document.visibilityState,
      frames,
      barLooks: barLooks.size,
      endless: endless.map((animation) => `${animation.animationName}:${animation.playState}`),
    };
  }, WATCH_MS);
}

const isViewable = () => isMainWindowViewable(session.display);
const watchVisibility = (page) => page.evaluate(() => document.visibilityState);

async function showFromTray(t, page) {
  const item = await session.tray.waitForItem();
  const tray = await connectTrayClient(session.bus.address);
  t.after(() => tray.close());
  await tray.activate(item);
  await waitFor(isViewable, { what: 'the window after activating the tray icon' });
  await waitFor(async () => (await watchVisibility(page)) === 'visible', { what: 'the page to be visible' });
}

test('started minimised, the dashboard keeps still until the tray shows it', async (t) => {
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  await waitForDashboard(bonko.page);
  assert.equal(await isViewable(), false);

  const hidden = await watchMotion(bonko.page);
  assert.equal(hidden.visibility, 'hidden');
  assert.equal(hidden.frames, 0, 'animation frames in a hidden page');
  assert.equal(hidden.barLooks, 1, 'the bars moved in a hidden page');
  assert.ok(
    hidden.endless.every((state) => state.endsWith(':paused')),
    `endless animations left running: ${hidden.endless.join(', ')}`,
  );

  await showFromTray(t, bonko.page);
  const shown = await watchMotion(bonko.page);
  assert.ok(shown.frames > 0, 'no animation frames in the shown page');
  assert.ok(shown.barLooks > 1, 'the bars keep still in the shown page');
});

test('closed to the tray from the settings, the library stands still; shown again, it pulses', async (t) => {
  const bonko = await startDashboard(session);
  t.after(() => bonko.stop());
  await openSettings(bonko.page);
  const before = await watchMotion(bonko.page);
  assert.ok(before.endless.length > 0, 'the settings have no endless animation to look at');
  assert.ok(before.endless.every((state) => state.endsWith(':running')), before.endless.join(', '));

  await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
  await waitFor(async () => !(await isViewable()), { what: 'the window to hide' });
  await waitFor(async () => (await watchVisibility(bonko.page)) === 'hidden', { what: 'the page to be hidden' });
  const hidden = await watchMotion(bonko.page);
  assert.equal(hidden.frames, 0, 'animation frames in a hidden page');
  assert.deepEqual(
    hidden.endless,
    before.endless.map((state) => state.replace(/:running$/, ':paused')),
  );

  await showFromTray(t, bonko.page);
  const shown = await watchMotion(bonko.page);
  assert.ok(shown.frames > 0, 'no animation frames in the shown page');
  assert.deepEqual(shown.endless, before.endless);
});
