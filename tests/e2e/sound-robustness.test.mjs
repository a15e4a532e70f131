// Sound output under conditions a desktop meets every day: a machine busy on
// every core, a quit while a nag plays, a sound server that restarts (after a
// suspend, a Bluetooth switch) and a new default output (headphones plugged in).
// Heard from outside, on the private PulseAudio's null sinks.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { startProcess } from './harness/processes.mjs';
import { playSound, stopAndWaitForQuiet } from './harness/sound-steps.mjs';
import { LOUDNESS_FLOOR, RECORD_RATE, startRecorder, writeToneWav } from './harness/sound-recorder.mjs';
import { sleep, waitFor } from './harness/wait.mjs';

let session;
let fixtures;
let bonko;
let recorder;

before(async () => {
  session = await startEnvironment();
  fixtures = join(session.root, 'sounds');
  mkdirSync(fixtures);
  recorder = await startRecorder(session);
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

// Busy loops at normal priority, one per core, started and stopped by this test.
function occupyEveryCore() {
  const loops = Array.from({ length: availableParallelism() }, (_, i) =>
    startProcess('sh', ['-c', 'while :; do :; done'], { name: `busy-${i}` }),
  );
  return async () => {
    for (const loop of loops) await loop.stop({ signal: 'SIGKILL' });
  };
}

// Recording of another sink's monitor, judged only by its loudest 10 ms.
function recordSink(sinkName) {
  const parec = startProcess(
    'parec',
    [`--device=${sinkName}.monitor`, '--raw', '--format=s16le', `--rate=${RECORD_RATE}`, '--channels=1', '--latency-msec=5'],
    { env: { PATH: process.env.PATH, ...session.homeDirs, PULSE_SERVER: session.pulse.server }, name: `parec ${sinkName}`, binaryStdout: true },
  );
  const window = RECORD_RATE / 100;
  return {
    peak() {
      const data = Buffer.concat(parec.stdoutChunks);
      let loudest = 0;
      for (let start = 0; (start + window) * 2 <= data.length; start += window) {
        let sum = 0;
        for (let i = start; i < start + window; i += 1) sum += (data.readInt16LE(i * 2) / 32768) ** 2;
        loudest = Math.max(loudest, Math.sqrt(sum / window));
      }
      return loudest;
    },
    recording: () => parec.stdoutChunks.length > 0,
    stop: () => parec.stop(),
  };
}

test('a sound comes out whole, without a gap, while every core is busy', async (t) => {
  const seconds = 2;
  const tone = writeToneWav(join(fixtures, 'whole.wav'), { frequency: 440, seconds });
  await stopAndWaitForQuiet(bonko, recorder);
  const release = occupyEveryCore();
  t.after(release);
  // Each play is judged on its own: the first 10 ms window that is quiet after the
  // tone began is where it ended or broke off.
  for (let round = 0; round < 3; round += 1) {
    const from = recorder.frames();
    await playSound(bonko, tone);
    const start = await recorder.waitForSound(from, { timeoutMs: 10_000 });
    const end = await recorder.waitForSilence(start, { quietMs: 10, timeoutMs: 20_000 });
    const heardMs = recorder.framesToMs(end - start);
    // The edges of the tone may fall inside a window: two windows of slack.
    assert.ok(heardMs >= seconds * 1000 - 20, `round ${round}: sounded for ${heardMs} ms of ${seconds * 1000} ms, then stopped or broke off`);
    // Whatever went quiet there does not come back: the tone was over.
    assert.ok((await recorder.peakBetween(end + recorder.msToFrames(20), end + recorder.msToFrames(1_000))) < LOUDNESS_FLOOR, `round ${round}: sound after a gap`);
  }
});

test('quitting while a sound plays silences it before the program has wound down', async () => {
  const tone = writeToneWav(join(fixtures, 'long.wav'), { frequency: 330, seconds: 20 });
  const leaving = await session.launchBonko({ alongside: true });
  try {
    await leaving.bridgeReady();
    await stopAndWaitForQuiet(leaving, recorder);
    const from = recorder.frames();
    await playSound(leaving, tone);
    await recorder.waitForSound(from);
    await sleep(300);
    const signalledAt = performance.timeOrigin + performance.now();
    process.kill(leaving.pid, 'SIGTERM');
    // The process's own end, not the close of the output pipes that its helper
    // processes share.
    const exited = new Promise((resolveExit) => {
      leaving.process.child.once('exit', () => resolveExit(performance.timeOrigin + performance.now()));
    });
    const silentFrom = await recorder.waitForSilence(recorder.frames(), { quietMs: 100, timeoutMs: 20_000 });
    const exitedAt = await exited;
    const silentMs = recorder.frameTime(silentFrom) - signalledAt;
    const exitMs = exitedAt - signalledAt;
    // Told apart by proportion rather than by speed, so that a slow machine slows
    // both alike: the sound ends early in the program's winding down (its page
    // and profile go after it), not with the process.
    assert.ok(silentMs < exitMs / 2, `silent ${silentMs.toFixed(0)} ms after the signal; the process ended after ${exitMs.toFixed(0)} ms`);
  } finally {
    await leaving.stop();
  }
});

test('a new default output gets the next sound', async (t) => {
  const tone = writeToneWav(join(fixtures, 'headphones.wav'), { frequency: 880, seconds: 0.6 });
  await stopAndWaitForQuiet(bonko, recorder);
  // The program has played on the first sink before the second appears.
  let from = recorder.frames();
  await playSound(bonko, tone);
  await recorder.waitForSound(from);
  await recorder.waitForSilence(from, { quietMs: 200 });

  const loaded = await session.pulse.pactl('load-module', 'module-null-sink', 'sink_name=bonko_headphones');
  assert.equal(loaded.code, 0, loaded.stderr);
  const headphones = recordSink('bonko_headphones');
  t.after(async () => {
    await headphones.stop();
    await session.pulse.pactl('set-default-sink', 'bonko_sink');
    await session.pulse.pactl('unload-module', loaded.stdout.trim());
  });
  await waitFor(headphones.recording, { timeoutMs: 10_000, what: 'the second sink to be recorded' });
  const set = await session.pulse.pactl('set-default-sink', 'bonko_headphones');
  assert.equal(set.code, 0, set.stderr);

  from = recorder.frames();
  await playSound(bonko, tone);
  await waitFor(() => headphones.peak() > LOUDNESS_FLOOR, { timeoutMs: 5_000, what: 'the sound on the new default sink' });
  assert.ok((await recorder.peakBetween(from, from + recorder.msToFrames(1_000))) < LOUDNESS_FLOOR, 'the old sink sounded too');
});

test('after the sound server restarts the next sound is heard', async (t) => {
  const tone = writeToneWav(join(fixtures, 'after-restart.wav'), { frequency: 550, seconds: 0.6 });
  await stopAndWaitForQuiet(bonko, recorder);
  let from = recorder.frames();
  await playSound(bonko, tone);
  await recorder.waitForSound(from);
  await recorder.waitForSilence(from, { quietMs: 200 });

  await recorder.stop(); // its server is going away
  await session.pulse.restart();
  recorder = await startRecorder(session);
  t.after(() => assert.equal(bonko.process.exitInfo, null, 'the program ended'));

  from = recorder.frames();
  await playSound(bonko, tone);
  await recorder.waitForSound(from);
  // Nothing went wrong that the program needed to report.
  assert.doesNotMatch(bonko.process.stderr, /Failed to get output stream/);
});

test('while the sound server is down a sound fails with a line on standard error, and the next one after it is back plays', async () => {
  const tone = writeToneWav(join(fixtures, 'server-down.wav'), { frequency: 770, seconds: 0.6 });
  await stopAndWaitForQuiet(bonko, recorder);
  await recorder.stop();
  await session.pulse.process.stop();
  try {
    // The request itself succeeds: it is queued, and the playing fails later.
    await playSound(bonko, tone);
    await bonko.process.waitForOutput(/Failed to get output stream: .+\n/, { stream: 'stderr', timeoutMs: 10_000 });
  } finally {
    await session.pulse.restart();
    recorder = await startRecorder(session);
  }
  const from = recorder.frames();
  await playSound(bonko, tone);
  await recorder.waitForSound(from);
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
});
