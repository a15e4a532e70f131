// Prints sound playback figures; asserts nothing. Runs the real program in the
// same private session as the end-to-end tests and records the null sink.
//
//   play -> sound    play_sound answered in the page -> first loud 10 ms at the
//                    sink, 20 plays of a built-in sound (median, min, max)
//   stop -> silence  stop_sound answered -> the sink's last loud 10 ms of a tone
//                    that would have gone on, 20 stops
//   idle CPU         the program's own process (not the web engine's helpers):
//                    CPU time and context switches over 20 s with nothing
//                    playing, before any sound and again after sounds have played
//
// Sink frames are put on the wall clock through the recorder's fastest-arriving
// piece, so the figures include up to a few ms of the recorder's own delay.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startEnvironment } from '../harness/environment.mjs';
import { startRecorder, writeToneWav } from '../harness/sound-recorder.mjs';
import { sleep } from '../harness/wait.mjs';

const PLAYS = 20;
const IDLE_MS = 20_000;
const TICKS_PER_SECOND = 100;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const summary = (values) =>
  `median ${median(values).toFixed(1)} ms  min ${Math.min(...values).toFixed(1)} ms  max ${Math.max(...values).toFixed(1)} ms`;

// Invokes in the page and returns the page's wall-clock time of the answer.
async function invokeTimed(bonko, command, args) {
  const { ok, at, error } = await bonko.page.evaluate(
    async ([name, callArgs]) => {
      try {
        await window.__bonkoBackend.invoke(name, callArgs);
        return { ok: true, at: performance.timeOrigin + performance.now() };
      } catch (failure) {
        return { ok: false, error: String(failure) };
      }
    },
    [command, args],
  );
  if (!ok) throw new Error(`${command} failed: ${error}`);
  return at;
}

async function quiet(bonko, recorder) {
  await invokeTimed(bonko, 'stop_sound', {});
  await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
}

async function playToSound(bonko, recorder) {
  const delays = [];
  for (let i = 0; i < PLAYS; i += 1) {
    await quiet(bonko, recorder);
    const from = recorder.frames();
    const answeredAt = await invokeTimed(bonko, 'play_sound', { name: 'fart.mp3' });
    const soundFrame = await recorder.waitForSound(from);
    delays.push(recorder.frameTime(soundFrame) - answeredAt);
  }
  console.log(`play_sound answered -> sound at the sink (x${PLAYS})`);
  console.log(`  ${summary(delays)}`);
}

async function stopToSilence(bonko, recorder, tone) {
  const delays = [];
  for (let i = 0; i < PLAYS; i += 1) {
    await quiet(bonko, recorder);
    const from = recorder.frames();
    await invokeTimed(bonko, 'play_sound', { name: tone });
    await recorder.waitForSound(from);
    await sleep(200 + 17 * i); // stops at different points of the device's buffer
    const answeredAt = await invokeTimed(bonko, 'stop_sound', {});
    const silentFrom = await recorder.waitForSilence(from + recorder.msToFrames(100), { quietMs: 300 });
    delays.push(recorder.frameTime(silentFrom) - answeredAt);
  }
  console.log(`stop_sound answered -> silence at the sink (x${PLAYS}; negative: silent before the answer reached the page)`);
  console.log(`  ${summary(delays)}`);
}

// CPU time (clock ticks) and context switches of every thread of the process.
function usage(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  let switches = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      for (const key of ['voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches']) {
        switches += Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))[1]);
      }
    } catch {
      // the thread ended meanwhile
    }
  }
  return { ticks: Number(fields[11]) + Number(fields[12]), switches };
}

async function idleUsage(bonko, label) {
  const before = usage(bonko.pid);
  await sleep(IDLE_MS);
  const after = usage(bonko.pid);
  const seconds = IDLE_MS / 1000;
  const cpuPercent = ((after.ticks - before.ticks) / TICKS_PER_SECOND / seconds) * 100;
  const wakeups = (after.switches - before.switches) / seconds;
  console.log(`  ${label}: CPU ${cpuPercent.toFixed(2)} %  context switches ${wakeups.toFixed(1)}/s`);
}

const session = await startEnvironment();
try {
  const tone = writeToneWav(join(session.root, 'tone.wav'), { frequency: 440, seconds: 5 });
  const recorder = await startRecorder(session);
  const bonko = await session.launchBonko();
  try {
    await bonko.bridgeReady();
    await sleep(10_000); // the page's start-up settles
    console.log(`idle program, its own process only (${IDLE_MS / 1000} s each)`);
    await idleUsage(bonko, 'before any sound');
    await playToSound(bonko, recorder);
    await stopToSilence(bonko, recorder, tone);
    await sleep(2_000);
    console.log(`idle program again (${IDLE_MS / 1000} s)`);
    await idleUsage(bonko, 'after sounds have played');
  } finally {
    await bonko.stop();
    await recorder.stop();
  }
} finally {
  await session.stop();
}
