// A call keeps the program quiet: while another program records from the
// microphone the idle time stays at 0, and the nag comes a threshold after the
// call ends. Recording what is played (a sink's monitor) is no call, nor is the
// program's own slap detection; the user's switch turns the whole thing off, and
// a sound server that restarts is followed.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { MIC_SOURCE_NAME, SINK_NAME } from './harness/pulseaudio.mjs';
import { startRecordingClient } from './harness/recording-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, waitForDashboardTexts } from './page-session.mjs';
import {
  THRESHOLD_S,
  assertNoNag,
  expectIdleCountsTo,
  expectIdleHeld,
  expectNagOneThresholdAfter,
  setPresenceSwitches,
  startNaggingDashboard,
  statusOf,
  waitForIdleAtLeast,
  waitForIdleAtMost,
} from './presence-nags.mjs';

let session;
let bonko;
let spy;
const recorders = new Set();

before(async () => {
  session = await startEnvironment();
  ({ bonko, spy } = await startNaggingDashboard(session));
});

after(async () => {
  for (const recorder of recorders) await recorder.stop();
  await bonko?.stop();
  await session?.stop();
});

async function record(device) {
  const recorder = await startRecordingClient(session, device);
  recorders.add(recorder);
  return {
    stop: async () => {
      recorders.delete(recorder);
      await recorder.stop();
    },
  };
}

// Fresh input, then the idle time seen counting: what follows starts from there.
async function startIdlePeriod() {
  await movePointer(session.display, 10 + Math.floor(Math.random() * 300), 40);
  await waitForIdleAtLeast(bonko, 2);
}

// Counting on from where it was, never back to 0, up to `seconds`.
test(
  'another program recording from the microphone holds the idle time at 0; the nag comes a threshold after it stops',
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async () => {
    await setPresenceSwitches(bonko);
    await startIdlePeriod();
    const heldFrom = Date.now();
    const call = await record(MIC_SOURCE_NAME);
    await waitForIdleAtMost(bonko, 0, { what: 'the call to hold the idle time' });
    // Past the threshold of the time since the last input.
    await expectIdleHeld(bonko, { forMs: (THRESHOLD_S + 2) * 1_000, atMostS: 0, what: 'during the call' });
    await assertNoNag(spy, heldFrom, 'during the call');
    // And says why.
    const shown = await waitForDashboardTexts(bonko.page, (texts) => texts.quiet !== null, { what: 'the reason shown' });
    assert.equal(shown.quiet, 'Quiet: in a call');
    assert.equal((await statusOf(session)).quiet, 'call');

    const releasedAt = Date.now();
    await call.stop();
    await expectNagOneThresholdAfter(spy, releasedAt);
    assert.equal((await waitForDashboardTexts(bonko.page, (texts) => texts.quiet === null)).quiet, null);
    assert.equal((await statusOf(session)).quiet, null);
  },
);

const notACall = [
  { name: "a recording of the sink's monitor", start: () => record(`${SINK_NAME}.monitor`) },
  {
    name: "the program's own slap detection",
    start: async () => {
      const slapDetection = (micEnabled) =>
        bonko.invoke('set_feature_config', { micEnabled, micSensitivity: 0.5, usbEnabled: false, sounds: [] });
      assert.equal((await slapDetection(true)).ok, true);
      const ownStream = `application.process.id = "${bonko.process.pid}"`;
      await waitFor(async () => (await session.pulse.pactl('list', 'source-outputs')).stdout.includes(ownStream), {
        what: 'slap detection to record',
      });
      return { stop: () => slapDetection(false) };
    },
  },
  {
    name: 'a call with quietDuringCalls off',
    start: async () => {
      await setPresenceSwitches(bonko, { quietDuringCalls: false });
      const call = await record(MIC_SOURCE_NAME);
      return { stop: async () => Promise.all([call.stop(), setPresenceSwitches(bonko)]) };
    },
  },
];

for (const { name, start } of notACall) {
  test(`${name} does not hold the idle time`, async () => {
    await setPresenceSwitches(bonko);
    await startIdlePeriod();
    const running = await start();
    try {
      await expectIdleCountsTo(bonko, 6);
    } finally {
      await running.stop();
    }
  });
}

test('the switch turned on again, and a restarted sound server, are followed', { timeout: 120_000 }, async () => {
  await setPresenceSwitches(bonko, { quietDuringCalls: false });
  let call = await record(MIC_SOURCE_NAME);
  await startIdlePeriod();
  await setPresenceSwitches(bonko);
  await waitForIdleAtMost(bonko, 0, { what: 'the call to hold the idle time once the switch is on' });
  await call.stop();

  // The server goes and comes back: the program's connection is cut off.
  await session.pulse.restart();
  await startIdlePeriod();
  call = await record(MIC_SOURCE_NAME);
  await waitForIdleAtMost(bonko, 0, { what: 'a call on the restarted server to hold the idle time' });
  await call.stop();
  await waitForIdleAtLeast(bonko, 2, { what: 'the idle time to count after the call' });
});
