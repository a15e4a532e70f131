// A focused full-screen window (a presentation, a film) keeps the program quiet:
// the idle time stays at 0 while the active window is full-screen and counts
// again once it is not. A full-screen window that is not the active one does not
// count, nor does any with the user's switch off. There is no window manager
// under Xvfb: the test sets what one would announce.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { openWindow, setActiveWindow, setFullscreen } from './harness/window-manager-state.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing } from './page-session.mjs';
import {
  THRESHOLD_S,
  assertNoNag,
  expectIdleCountsTo,
  expectIdleHeld,
  expectNagOneThresholdAfter,
  setPresenceSwitches,
  startNaggingDashboard,
  waitForIdleAtLeast,
  waitForIdleAtMost,
} from './presence-nags.mjs';

let session;
let bonko;
let spy;
let film;
let other;

before(async () => {
  session = await startEnvironment();
  ({ bonko, spy } = await startNaggingDashboard(session));
  film = await openWindow(session.display);
  other = await openWindow(session.display);
});

after(async () => {
  await other?.stop();
  await film?.stop();
  await bonko?.stop();
  await session?.stop();
});

// Counting on from where it was, never back to 0, up to `seconds`.
// Nothing full-screen, fresh input, the idle time seen counting.
async function startIdlePeriod() {
  await setActiveWindow(session.display, 0);
  await setFullscreen(session.display, film.id, false);
  await setPresenceSwitches(bonko);
  await movePointer(session.display, 10 + Math.floor(Math.random() * 300), 60);
  await waitForIdleAtLeast(bonko, 2);
}

test(
  'the active window full-screen holds the idle time at 0; the nag comes a threshold after it leaves full-screen',
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async () => {
    await startIdlePeriod();
    const heldFrom = Date.now();
    await setFullscreen(session.display, film.id, true);
    await setActiveWindow(session.display, film.id);
    await waitForIdleAtMost(bonko, 0, { what: 'the full-screen window to hold the idle time' });
    // Past the threshold of the time since the last input.
    await expectIdleHeld(bonko, { forMs: (THRESHOLD_S + 2) * 1_000, atMostS: 0, what: 'under full-screen' });
    await assertNoNag(spy, heldFrom, 'under the full-screen window');

    const releasedAt = Date.now();
    await setFullscreen(session.display, film.id, false);
    await expectNagOneThresholdAfter(spy, releasedAt);
  },
);

const notPresenting = [
  {
    name: 'a full-screen window that is not the active one',
    arrange: async () => {
      await setFullscreen(session.display, film.id, true);
      await setActiveWindow(session.display, other.id);
    },
  },
  {
    name: 'the active window, not full-screen',
    arrange: () => setActiveWindow(session.display, film.id),
  },
  {
    name: 'the active full-screen window with quietDuringPresentations off',
    arrange: async () => {
      await setPresenceSwitches(bonko, { quietDuringPresentations: false });
      await setFullscreen(session.display, film.id, true);
      await setActiveWindow(session.display, film.id);
    },
  },
];

for (const { name, arrange } of notPresenting) {
  test(`${name} does not hold the idle time`, async () => {
    await startIdlePeriod();
    await arrange();
    await expectIdleCountsTo(bonko, 6);
  });
}

test('an active window that is gone is no full-screen window, and the program carries on', async () => {
  const gone = await openWindow(session.display);
  await setFullscreen(session.display, gone.id, true);
  await startIdlePeriod();
  await setActiveWindow(session.display, gone.id);
  await gone.stop();
  await expectIdleCountsTo(bonko, 5);
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
});
