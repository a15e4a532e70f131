// The settings view's presence switches on the real program: turning one off
// reaches the backend in the feature push, and the choice outlives a restart.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeSpyOn, bridgeSpyScript, installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { openSettings, startDashboard } from './page-session.mjs';

const CALLS = 'Quiet during calls';
const PRESENTATIONS = 'Quiet during presentations and full-screen video';

let session;
let bonko;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

const isChecked = async (page, name) =>
  (await page.getByRole('switch', { name, exact: true }).getAttribute('aria-checked')) === 'true';

/** Waits for a feature push, sent after `from`, whose arguments satisfy `predicate`, and answers them. */
function waitForPush(spy, from, predicate, what) {
  return waitFor(
    async () =>
      (await spy.calls())
        .filter((call) => call.operation === 'set_feature_config' && call.at >= from)
        .map((call) => (typeof call.args === 'string' ? JSON.parse(call.args) : call.args))
        .find(predicate),
    { what },
  );
}

test('a presence switch turned off is pushed as false and stays off after a restart', { timeout: 180_000 }, async () => {
  bonko = await startDashboard(session);
  let spy = await installBridgeSpy(bonko.page);
  await openSettings(bonko.page);
  assert.deepEqual([await isChecked(bonko.page, CALLS), await isChecked(bonko.page, PRESENTATIONS)], [true, true]);

  let from = Date.now();
  await bonko.page.getByRole('switch', { name: CALLS, exact: true }).click();
  const push = await waitForPush(spy, from, (args) => args.quietDuringCalls === false, 'a push with calls off');
  assert.equal(push.quietDuringPresentations, true);
  assert.equal(await isChecked(bonko.page, CALLS), false);

  assert.equal((await bonko.stop('SIGTERM')).code, 0);
  bonko = null;

  bonko = await startDashboard(session, { initScripts: [bridgeSpyScript] });
  spy = bridgeSpyOn(bonko.page);
  // The restored choice goes out with the page's first push, before any click.
  assert.ok(await spy.sawChannelInit(), "the spy missed the channel's init request");
  const first = (await spy.calls()).find((call) => call.operation === 'set_feature_config');
  assert.ok(first, 'no feature push after the restart');
  const pushed = typeof first.args === 'string' ? JSON.parse(first.args) : first.args;
  assert.deepEqual([pushed.quietDuringCalls, pushed.quietDuringPresentations], [false, true]);
  await openSettings(bonko.page);
  assert.deepEqual([await isChecked(bonko.page, CALLS), await isChecked(bonko.page, PRESENTATIONS)], [false, true]);
  // The push the other switch makes carries every switch as the page holds it.
  from = Date.now();
  await bonko.page.getByRole('switch', { name: PRESENTATIONS, exact: true }).click();
  await waitForPush(
    spy,
    from,
    (args) => args.quietDuringCalls === false && args.quietDuringPresentations === false,
    'a push with both switches off',
  );
});
