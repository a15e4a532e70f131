// What the presence tests share: a dashboard nagging at a 10 s threshold with a
// spy on its bridge, the idle time read as the page reads it, the user's
// presence switches, and the checks "no nag while the user is there" and "a nag
// one threshold after they left".
//
//   const { bonko, spy } = await startNaggingDashboard(session);
//   ... start the presence (some idle time after the last input, short of the
//   threshold), then await waitForIdleAtMost(bonko, 0) ...
//   const heldFrom = Date.now();   // a nag decided before this may still arrive
//   await expectIdleHeld(bonko, { forMs: 12_000 });      // past the threshold
//   await assertNoNag(spy, heldFrom);
//   const releasedAt = Date.now(); ... end it ...
//   await expectNagOneThresholdAfter(spy, releasedAt);
import assert from 'node:assert/strict';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { chooseIdlePreset, startDashboard } from './page-session.mjs';

export const THRESHOLD_S = 10;

/** The program up to its dashboard, nagging at 10 s, with a spy on the page's calls. */
export async function startNaggingDashboard(session, launchOptions = {}) {
  const bonko = await startDashboard(session, launchOptions);
  await chooseIdlePreset(bonko.page, `${THRESHOLD_S}s`);
  const spy = await installBridgeSpy(bonko.page);
  return { bonko, spy };
}

/** `bonko --status`, read: the running program's pause, idle time and reason for keeping quiet. */
export async function statusOf(session) {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  assert.equal(exit.code, 0, started.output());
  return JSON.parse(started.stdout);
}

/** get_idle_time as the page gets it: whole seconds since the user was last present. */
export async function idleSeconds(bonko) {
  const result = await bonko.invoke('get_idle_time', {});
  assert.equal(result.ok, true, `get_idle_time was rejected: ${result.error}`);
  const { idleSeconds } = result.value;
  assert.ok(Number.isInteger(idleSeconds) && idleSeconds >= 0, `not a whole number of seconds: ${idleSeconds}`);
  return idleSeconds;
}

/** Waits for a reading of at most `seconds` and answers it. */
export function waitForIdleAtMost(bonko, seconds, { timeoutMs = 30_000, what } = {}) {
  return waitForIdle(bonko, (idle) => idle <= seconds, { timeoutMs, what: what ?? `the idle time to read ${seconds} s or less` });
}

/** Waits for a reading of at least `seconds` and answers it. */
export function waitForIdleAtLeast(bonko, seconds, { timeoutMs = 30_000, what } = {}) {
  return waitForIdle(bonko, (idle) => idle >= seconds, { timeoutMs, what: what ?? `the idle time to reach ${seconds} s` });
}

/** Waits until the idle time reaches `seconds`, failing if a reading ever goes back: nothing holds it. */
export async function expectIdleCountsTo(bonko, seconds) {
  let previous = await idleSeconds(bonko);
  await waitFor(
    async () => {
      const idle = await idleSeconds(bonko);
      assert.ok(idle >= previous, `the idle time went back from ${previous} to ${idle} s`);
      previous = idle;
      return idle >= seconds;
    },
    { intervalMs: 250, what: `the idle time to count on to ${seconds} s` },
  );
}

async function waitForIdle(bonko, accept, { timeoutMs, what }) {
  let last = null;
  try {
    return await waitFor(
      async () => {
        last = await idleSeconds(bonko);
        return accept(last) ? { idle: last } : null;
      },
      { timeoutMs, intervalMs: 250, what },
    ).then(({ idle }) => idle);
  } catch (error) {
    throw new Error(`${error.message} (last reading ${last} s)`, { cause: error });
  }
}

/**
 * Reads the idle time for `forMs` (at least that long, however slow the machine)
 * and fails on any reading above `atMostS`: the presence holds it down.
 */
export async function expectIdleHeld(bonko, { forMs, atMostS = 1, what = 'while the presence holds' }) {
  const until = Date.now() + forMs;
  const readings = [];
  while (Date.now() < until) {
    readings.push(await idleSeconds(bonko));
    await sleep(250);
  }
  readings.push(await idleSeconds(bonko));
  const highest = Math.max(...readings);
  assert.ok(highest <= atMostS, `idle time rose to ${highest} s ${what} (readings ${readings.join(', ')})`);
  return readings;
}

/** The page's play_sound calls from `sinceMs` on (its own clock, the machine's). */
export async function nagsSince(spy, sinceMs) {
  return (await spy.calls()).filter((call) => call.operation === 'play_sound' && call.at >= sinceMs);
}

/** No nag from `sinceMs` up to now. */
export async function assertNoNag(spy, sinceMs, what = 'while the user was present') {
  const nags = await nagsSince(spy, sinceMs);
  assert.deepEqual(
    nags.map((nag) => nag.at - sinceMs),
    [],
    `the page nagged ${what} (ms after the start of the hold)`,
  );
}

/**
 * Waits for the first nag after `releasedAt` and checks it came a whole
 * threshold later: the idle period started when the presence ended, not at
 * the last input. Answers how long after the release it came.
 */
export async function expectNagOneThresholdAfter(spy, releasedAt, { thresholdS = THRESHOLD_S, timeoutMs = 60_000 } = {}) {
  const [nag] = await waitFor(
    async () => {
      const nags = await nagsSince(spy, releasedAt);
      return nags.length ? nags : null;
    },
    { timeoutMs, intervalMs: 200, what: 'a nag after the presence ended' },
  );
  const afterMs = nag.at - releasedAt;
  // The last poll that still saw the presence may come up to a poll before the
  // release was noticed; no nag can come sooner than a threshold after that.
  assert.ok(afterMs >= (thresholdS - 1.5) * 1000, `nagged ${afterMs} ms after the presence ended`);
  return afterMs;
}

/**
 * The user's presence switches as the page would push them. The other feature
 * settings are sent as a quiet page would (detectors off); the page sends its
 * own again whenever one of its settings changes.
 */
export async function setPresenceSwitches(
  bonko,
  { quietDuringCalls = true, quietDuringPresentations = true, quietWhileMediaPlays = false } = {},
) {
  const result = await bonko.invoke('set_feature_config', {
    micEnabled: false,
    micSensitivity: 0.5,
    usbEnabled: false,
    sounds: [],
    quietDuringCalls,
    quietDuringPresentations,
    quietWhileMediaPlays,
  });
  assert.equal(result.ok, true, `set_feature_config was rejected: ${result.error}`);
}
