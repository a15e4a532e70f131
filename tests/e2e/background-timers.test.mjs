// The nag loop lives in the page, so the page's timers must keep their pace while
// the window is hidden, also past the five minutes after which the engine would
// otherwise slow a hidden page's timers to about one wake-up a minute. This file
// takes about seven minutes; it has its own environment so that the runner can
// run it beside the others.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';

const HIDDEN_FOR_MS = 6.5 * 60_000;
const WINDOW_MS = 60_000;
const MIN_TICKS = 50;

let session;
let bonko;

before(async () => {
  session = await startEnvironment();
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

test(
  'a hidden page keeps a one-second interval and its idle polling for more than six minutes',
  { timeout: HIDDEN_FOR_MS + 5 * 60_000 },
  async () => {
    const spy = await installBridgeSpy(bonko.page);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
    await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
    // Without this the check below would pass for the wrong reason.
    assert.equal(await bonko.page.evaluate(() => document.visibilityState), 'hidden');

    await bonko.page.evaluate(() => {
      window.__e2eTicks = [];
      setInterval(() => window.__e2eTicks.push(Date.now()), 1_000);
    });
    await sleep(HIDDEN_FOR_MS);

    assert.equal(await isMainWindowViewable(session.display), false, 'the window came back by itself');
    const { ticks, now } = await bonko.page.evaluate(() => ({ ticks: window.__e2eTicks, now: Date.now() }));
    const lastMinute = (times) => times.filter((at) => at > now - WINDOW_MS).length;
    const idlePolls = (await spy.calls()).filter((call) => call.operation === 'get_idle_time').map((call) => call.at);

    assert.ok(lastMinute(ticks) >= MIN_TICKS, `the interval fired ${lastMinute(ticks)} times in the last minute`);
    assert.ok(
      lastMinute(idlePolls) >= MIN_TICKS,
      `the page polled get_idle_time ${lastMinute(idlePolls)} times in the last minute`,
    );
  },
);
