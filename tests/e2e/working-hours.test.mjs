// Working hours on the program's own wall clock. Started under a TZ that puts
// now outside them, the program makes no nag at a 10 s threshold and says why,
// on the dashboard and in --status; once the hours take in now, the user idle
// past the threshold is nagged at once. Started again under a TZ that puts now
// inside the same hours, it nags as ever.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, leaveSettings, openSettings, waitForDashboardTexts } from './page-session.mjs';
import {
  THRESHOLD_S,
  assertNoNag,
  nagsSince,
  startNaggingDashboard,
  statusOf,
  waitForIdleAtLeast,
  waitForIdleAtMost,
} from './presence-nags.mjs';

/**
 * A zone of its own in which it is now `hour` o'clock and a few minutes: the
 * offset from UTC written out in TZ's own rule syntax, which needs no
 * time-zone database (and TZ's sign is west of Greenwich).
 */
function zoneWhereItIs(hour) {
  const now = new Date();
  let offset = hour * 60 - (now.getUTCHours() * 60 + now.getUTCMinutes());
  if (offset >= 720) offset -= 1440;
  if (offset < -720) offset += 1440;
  const magnitude = Math.abs(offset);
  const hh = String(Math.floor(magnitude / 60)).padStart(2, '0');
  const mm = String(magnitude % 60).padStart(2, '0');
  return `BNK${offset >= 0 ? '-' : '+'}${hh}:${mm}`;
}

let session;
let bonko;
let spy;

before(async () => {
  session = await startEnvironment();
  // 03:00 there: far from either end of 09:00 to 17:00, however long the start takes.
  ({ bonko, spy } = await startNaggingDashboard(session, { env: { TZ: zoneWhereItIs(3) } }));
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

/** The first nag the page asks for from `sinceMs` on. */
async function firstNagSince(sinceMs, what) {
  const [nag] = await waitFor(
    async () => {
      const nags = await nagsSince(spy, sinceMs);
      return nags.length ? nags : null;
    },
    { timeoutMs: 30_000, intervalMs: 200, what },
  );
  return nag;
}

/** Turns the working hours on in the settings, every day ticked, from–to as given. */
async function setWorkingHours(page, { from, to }) {
  await openSettings(page);
  const hoursSwitch = page.getByRole('switch', { name: 'Working hours' });
  if ((await hoursSwitch.getAttribute('aria-checked')) !== 'true') await hoursSwitch.click();
  for (const day of ['Saturday', 'Sunday']) {
    const button = page.getByRole('button', { name: day, exact: true });
    if ((await button.getAttribute('aria-pressed')) !== 'true') await button.click();
  }
  await page.getByLabel('From', { exact: true }).fill(from);
  await page.getByLabel('To', { exact: true }).fill(to);
  await leaveSettings(page);
}

test(
  'outside the hours: no nag, and the reason shown; once they take in now, a nag at once',
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async () => {
    await setWorkingHours(bonko.page, { from: '09:00', to: '17:00' });
    const texts = await waitForDashboardTexts(bonko.page, (shown) => shown.quiet !== null, {
      what: 'the reason for keeping quiet',
    });
    assert.equal(texts.quiet, 'Quiet until 09:00 (working hours)');
    assert.equal((await statusOf(session)).quiet, 'hours');

    // Fresh input, then past the threshold without any, and on by two more polls.
    await movePointer(session.display, 10 + Math.floor(Math.random() * 300), 40);
    const heldFrom = Date.now();
    await waitForIdleAtMost(bonko, 1, { what: 'the input to be seen' });
    await waitForIdleAtLeast(bonko, THRESHOLD_S + 2, { timeoutMs: 60_000 });
    await assertNoNag(spy, heldFrom, 'outside the working hours');
    assert.equal((await waitForDashboardTexts(bonko.page, () => true)).quiet, 'Quiet until 09:00 (working hours)');

    // A whole day from midnight: now is inside, and the idle time is past the threshold.
    const changedAt = Date.now();
    await setWorkingHours(bonko.page, { from: '00:00', to: '00:00' });
    const nag = await firstNagSince(changedAt, 'a nag once inside the hours');
    assert.equal(JSON.parse(nag.args).nag, true);
    assert.equal((await waitForDashboardTexts(bonko.page, (shown) => shown.quiet === null)).quiet, null);
    assert.equal((await statusOf(session)).quiet, null);
  },
);

test('started where it is noon, the same hours let the nag come', { skip: builtInSoundsMissing, timeout: 120_000 }, async () => {
  await bonko.stop();
  ({ bonko, spy } = await startNaggingDashboard(session, { env: { TZ: zoneWhereItIs(12) } }));
  await setWorkingHours(bonko.page, { from: '09:00', to: '17:00' });
  await movePointer(session.display, 10 + Math.floor(Math.random() * 300), 40);
  const idleFrom = Date.now();
  await waitForIdleAtMost(bonko, 1, { what: 'the input to be seen' });
  const nag = await firstNagSince(idleFrom, 'a nag inside the hours');
  assert.equal(JSON.parse(nag.args).nag, true);
  assert.equal((await waitForDashboardTexts(bonko.page, () => true)).quiet, null);
  assert.equal((await statusOf(session)).quiet, null);
});
