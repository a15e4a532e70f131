// The microphone as the sound server sees it: the program records only while slap
// detection is on, a microphone that delivers nothing costs it next to no CPU,
// and a sound server that restarts is found again without the user's help.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { clapSamples } from './harness/microphone-feed.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { waitPastSplash } from './page-session.mjs';

const sound = { id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' };
const config = (micEnabled) => ({ micEnabled, micSensitivity: 0.5, usbEnabled: false, sounds: [sound] });

let session;
let bonko;

// Started in the tray, as at log-in: no window to draw, so the CPU figures are the
// program's own. Past the splash the page has pushed its own settings (detection
// off): every change afterwards is the tests'.
async function launchPastSplash({ alongside = false } = {}) {
  const instance = await session.launchBonko({ args: ['--minimized'], alongside });
  await instance.bridgeReady();
  await instance.page.evaluate(async () => {
    window.__slaps = 0;
    await window.__e2eBridge.listen('slap', () => {
      window.__slaps += 1;
    });
  });
  await waitPastSplash(instance.page);
  return instance;
}

before(async () => {
  session = await startEnvironment();
  bonko = await launchPastSplash();
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

const slapCount = () => bonko.page.evaluate(() => window.__slaps);

// The program's recording streams at the sound server, as `pactl list
// source-outputs` describes them.
async function captureStreams(instance = bonko) {
  const listing = (await session.pulse.pactl('list', 'source-outputs')).stdout;
  return listing
    .split(/^Source Output #/m)
    .slice(1)
    .filter((block) => block.includes(`application.process.id = "${instance.process.pid}"`));
}

const streamCountIs =
  (count, instance = bonko) =>
  async () =>
    (await captureStreams(instance)).length === count;

async function setDetection(on, instance = bonko) {
  const result = await instance.invoke('set_feature_config', config(on));
  assert.equal(result.ok, true, `set_feature_config was rejected: ${result.error}`);
}

async function clapCounts(what) {
  const before = await slapCount();
  session.microphone.queue(clapSamples());
  await waitFor(async () => (await slapCount()) > before, { what });
}

// utime + stime of the whole process, in clock ticks (1/100 s on Linux).
function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

test('the microphone is held only while slap detection is on', async () => {
  await setDetection(false);
  // Some time for a stream the program would open at start or keep open.
  await sleep(1_000);
  assert.deepEqual(await captureStreams(), [], 'recording with slap detection off');

  await setDetection(true);
  await waitFor(streamCountIs(1), { what: 'one recording stream after switching on' });
  await clapCounts('a slap from the clap');

  await setDetection(false);
  await waitFor(streamCountIs(0), { what: 'the recording stream to close after switching off' });
});

test('a microphone that delivers nothing costs next to no CPU', async (t) => {
  // Silent from before the program starts: what the feed had put in the fifo runs
  // out within a few hundred ms of reading, then nothing comes at all.
  session.microphone.pause();
  t.after(() => session.microphone.resume());
  const silent = await launchPastSplash({ alongside: true });
  t.after(() => silent.stop());
  await setDetection(true, silent);
  await waitFor(streamCountIs(1, silent), { what: 'the recording stream' });
  await sleep(1_000);

  const seconds = 10;
  const start = cpuTicks(silent.process.pid);
  await sleep(seconds * 1000);
  const percent = (cpuTicks(silent.process.pid) - start) / seconds;
  t.diagnostic(`whole program, detection on, silent microphone: ${percent.toFixed(1)} % of a core`);
  // Capture spinning on the empty source takes a core or most of what it can get:
  // a bound this far above the idle program's few per cent only catches that.
  assert.ok(percent < 10, `${percent} % of a core over ${seconds} s with a microphone that delivers nothing`);
  assert.equal(silent.process.exitInfo, null, 'the program ended');
});

test('capture comes back by itself after the sound server restarts', async () => {
  await setDetection(true);
  await waitFor(streamCountIs(1), { what: 'the recording stream' });
  const errorsBefore = bonko.process.stderr.match(/Mic stream error: /g)?.length ?? 0;

  await session.pulse.restart();
  await waitFor(streamCountIs(1), { timeoutMs: 20_000, what: 'the program to record again after the restart' });
  await clapCounts('a slap from a clap after the restart');

  const lines = bonko.process.stderr.match(/Mic stream error: .*\n/g) ?? [];
  assert.equal(lines.length - errorsBefore, 1, `one line for the loss, not:\n${lines.join('')}`);
  // The same line in the log a user can attach to a report.
  const log = readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');
  assert.ok(log.includes(` warning bonko.app ${lines.at(-1)}`), `the loss in the log:\n${log}`);
  await setDetection(false);
});
