// Sound playback heard from outside: what the program plays into the private
// PulseAudio null sink, recorded from its monitor. One sound at a time, each play
// cutting off the one before, stop silencing at once, files that are not sounds
// playing nothing without harm, and a program without an output device telling
// its callers so.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { repoRoot } from './harness/paths.mjs';
import { runCommand } from './harness/run-command.mjs';
import { LOUDNESS_FLOOR, startRecorder, writeToneWav } from './harness/sound-recorder.mjs';
import { sleep } from './harness/wait.mjs';

let session;
let bonko;
let recorder;
let fixtures;
// A long tone to be cut off and a short one to cut it; by their lengths, what is
// heard afterwards tells which one played.
let longTone;
let shortTone;

before(async () => {
  session = await startEnvironment();
  fixtures = join(session.root, 'sounds');
  mkdirSync(fixtures);
  longTone = writeToneWav(join(fixtures, 'long.wav'), { frequency: 440, seconds: 4 });
  shortTone = writeToneWav(join(fixtures, 'short.wav'), { frequency: 990, seconds: 0.4 });
  recorder = await startRecorder(session);
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

async function play(name) {
  const answer = await bonko.invoke('play_sound', { name });
  assert.deepEqual(answer, { ok: true, value: null }, `play_sound ${name}`);
}

async function stop() {
  assert.deepEqual(await bonko.invoke('stop_sound', {}), { ok: true, value: null });
}

// Starts the long tone and waits until it is heard; returns the frame it started at.
async function playLongTone() {
  const from = recorder.frames();
  await play(longTone);
  return recorder.waitForSound(from);
}

// The loudest 10 ms in the `ms` after `fromFrame`, once that much is recorded.
function peakOver(fromFrame, ms) {
  return recorder.peakBetween(fromFrame, fromFrame + recorder.msToFrames(ms));
}

// Leaves the sink silent before a test starts.
async function quiet() {
  await stop();
  await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
}

test('a built-in sound comes out whole, once', async () => {
  await quiet();
  const from = recorder.frames();
  await play('bonkooo.mp3');
  const start = await recorder.waitForSound(from);
  // It ends by itself (about 1.7 s) and does not come back.
  const end = await recorder.waitForSilence(start, { quietMs: 500 });
  assert.ok(recorder.framesToMs(end - start) > 1_000, `played ${recorder.framesToMs(end - start)} ms`);
  assert.ok((await peakOver(end, 2_000)) < LOUDNESS_FLOOR, 'the sound came back');
});

test('a second play cuts off the first', async () => {
  await quiet();
  await playLongTone();
  await sleep(300);
  const from = recorder.frames();
  await play(shortTone);
  // The short tone is over after 0.4 s; the long one would go on for 3 s more.
  const end = await recorder.waitForSilence(from, { quietMs: 200 });
  assert.ok(recorder.framesToMs(end - from) < 1_000, 'the long tone went on');
  assert.ok((await peakOver(end, 2_500)) < LOUDNESS_FLOOR, 'the long tone came back');
});

test('stop silences what plays', async () => {
  await quiet();
  await playLongTone();
  await sleep(300);
  await stop();
  // Measured tightly by bench/bench.mjs (section sound); here only: it is silent soon after.
  const from = recorder.frames() + recorder.msToFrames(150);
  assert.ok((await peakOver(from, 1_500)) < LOUDNESS_FLOOR, 'still sounding after stop_sound');
  // A later play still plays.
  const again = recorder.frames();
  await play(shortTone);
  await recorder.waitForSound(again);
});

test('files that are not sounds play nothing, stop what played, and the next play works', async (t) => {
  // Bytes from a fixed pseudo-random sequence: the same "corrupt" file every run.
  let seed = 12345;
  const noise = Buffer.alloc(16_384, 0).map(() => {
    seed = (seed * 1103515245 + 12345) % 2 ** 31;
    return seed >> 16;
  });
  const builtIn = readFileSync(join(repoRoot, 'public', 'music', 'goat.mp3'));
  const cases = [
    ['corrupt file', 'corrupt.mp3', (path) => writeFileSync(path, noise)],
    ['mp3 header and garbage', 'mangled.mp3', (path) => writeFileSync(path, Buffer.concat([builtIn.subarray(0, 64), noise]))],
    ['directory', 'folder.mp3', (path) => mkdirSync(path)],
    ['text file named .mp3', 'notes.mp3', (path) => writeFileSync(path, 'Remember to buy milk.\n'.repeat(200))],
    ['empty file', 'empty.mp3', (path) => writeFileSync(path, '')],
  ];
  for (const [what, name, make] of cases) {
    await t.test(what, async () => {
      const path = join(fixtures, name);
      make(path);
      await quiet();
      await playLongTone();
      await play(path);
      const from = recorder.frames() + recorder.msToFrames(150);
      assert.ok((await peakOver(from, 1_000)) < LOUDNESS_FLOOR, 'something sounded');
      const next = recorder.frames();
      await play(shortTone);
      await recorder.waitForSound(next);
    });
  }
});

test('an M4A (AAC) file plays', async () => {
  const m4a = join(fixtures, 'tone.m4a');
  const made = await runCommand('ffmpeg', [
    '-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=660:duration=1', '-c:a', 'aac', m4a,
  ]);
  assert.equal(made.code, 0, made.stderr);
  await quiet();
  const from = recorder.frames();
  await play(m4a);
  const start = await recorder.waitForSound(from);
  const end = await recorder.waitForSilence(start, { quietMs: 300 });
  assert.ok(recorder.framesToMs(end - start) > 700, `played ${recorder.framesToMs(end - start)} ms`);
});

test('a file whose name and folder are not ASCII plays', async () => {
  const folder = join(fixtures, 'Rôsts ✓');
  mkdirSync(folder);
  const named = writeToneWav(join(folder, 'Ünïcødé roast.wav'), { frequency: 550, seconds: 0.8 });
  await quiet();
  const from = recorder.frames();
  await play(named);
  const start = await recorder.waitForSound(from);
  const end = await recorder.waitForSilence(start, { quietMs: 300 });
  assert.ok(recorder.framesToMs(end - start) > 500, `played ${recorder.framesToMs(end - start)} ms`);
});

test('without an output device the program runs on, takes its requests and says so once', async () => {
  // No sound server at that address, and ALSA's usual configuration with a
  // default device that does not exist. (On a machine with a sound card of its
  // own, PortAudio would still find that card's devices.)
  const alsaConfig = join(session.root, 'no-default-device.conf');
  writeFileSync(alsaConfig, '</usr/share/alsa/alsa.conf>\npcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n');
  const deaf = await session.launchBonko({
    alongside: true,
    env: { PULSE_SERVER: `unix:${join(session.root, 'no-server', 'native')}`, ALSA_CONFIG_PATH: alsaConfig },
  });
  try {
    await deaf.bridgeReady();
    await deaf.process.waitForOutput(/Failed to get output stream: .+\n/, { stream: 'stderr' });
    // Taken, to play should an output come (a sound server late at log-in).
    assert.deepEqual(await deaf.invoke('play_sound', { name: 'goat.mp3' }), { ok: true, value: null });
    assert.deepEqual(await deaf.invoke('stop_sound', {}), { ok: true, value: null });
    assert.deepEqual(await deaf.invoke('play_sound', { name: 'nowhere.mp3' }), {
      ok: false,
      error: "❌ ERROR: Sound file 'nowhere.mp3' not found!",
    });
    assert.deepEqual(await deaf.invoke('get_idle_time', {}).then((r) => r.ok), true);
    const lines = deaf.process.stderr.split('\n').filter((line) => line.startsWith('Failed to get output stream:'));
    assert.equal(lines.length, 1, deaf.process.stderr);
    assert.equal(deaf.process.exitInfo, null, 'the program ended');
  } finally {
    await deaf.stop();
  }
});

test('the audio libraries write nothing to standard error while sounds play', async () => {
  const foreign = bonko.process.stderr
    .split('\n')
    .filter((line) => /ALSA|jack|JACK|Jack|mp3|aac|mov,mp4|Invalid data/.test(line));
  assert.deepEqual(foreign, []);
});
