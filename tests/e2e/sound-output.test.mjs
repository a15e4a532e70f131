// Bonko's own volume and its choice of output, heard at the private sound
// server's sinks: the Volume slider and the Output list driven in the settings
// view as a person would, the sounds recorded from the sinks' monitors, and a
// second sink added and removed as a headset would be plugged in and out.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { LOUDNESS_FLOOR, startRecorder, writeToneWav } from './harness/sound-recorder.mjs';
import { waitFor } from './harness/wait.mjs';
import { openSettings, startDashboard } from './page-session.mjs';

const SECOND_SINK = 'bonko_second';
const SECOND_NAME = 'Second';

let session;
let bonko;
let page;
let recorder;
let tone;
let longTone;

before(async () => {
  session = await startEnvironment();
  const fixtures = join(session.root, 'sounds');
  mkdirSync(fixtures);
  tone = writeToneWav(join(fixtures, 'tone.wav'), { frequency: 1000, seconds: 2, amplitude: 0.5 });
  longTone = writeToneWav(join(fixtures, 'long.wav'), { frequency: 1000, seconds: 6, amplitude: 0.5 });
  recorder = await startRecorder(session);
  bonko = await startDashboard(session);
  page = bonko.page;
  await openSettings(page);
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

const volumeSlider = () => page.getByRole('slider', { name: 'Volume' });
const outputList = () => page.getByRole('combobox', { name: 'Output' });
const offeredOutputs = () => outputList().locator('option').allTextContents();

async function status() {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  assert.equal(exit.code, 0, started.output());
  return JSON.parse(started.stdout);
}

async function play(name) {
  assert.deepEqual(await bonko.invoke('play_sound', { name, nag: true }), { ok: true, value: null }, `play_sound ${name}`);
}

async function quiet(at = recorder) {
  assert.deepEqual(await bonko.invoke('stop_sound', {}), { ok: true, value: null });
  await at.waitForSilence(at.frames(), { quietMs: 200 });
}

// The tone's loudness (RMS) over a second well inside it, once it is heard at `at`.
async function toneLoudness(at = recorder) {
  const from = at.frames();
  await play(tone);
  const start = await at.waitForSound(from);
  return rmsOver(at, start + at.msToFrames(300), 1_000);
}

async function rmsOver(at, fromFrame, ms) {
  const to = fromFrame + at.msToFrames(ms);
  await at.peakBetween(fromFrame, to);
  const windows = at.windows(fromFrame, to);
  return Math.sqrt(windows.reduce((sum, w) => sum + w.rms * w.rms, 0) / windows.length);
}

const decibels = (ratio) => 20 * Math.log10(ratio);

// The slider set as a screen reader or a click on the track would: one change,
// and the preview it plays once it has settled, heard to its end.
async function setVolumeAndHearPreview(percent) {
  const from = recorder.frames();
  await volumeSlider().fill(String(percent));
  await waitFor(async () => (await status()).volume === percent, { timeoutMs: 10_000, what: `the volume at ${percent}` });
  if (percent === 0) return;
  const start = await recorder.waitForSound(from);
  const end = await recorder.waitForSilence(start, { quietMs: 500 });
  // One preview, not one per step: nothing more follows it.
  assert.ok((await recorder.peakBetween(end, end + recorder.msToFrames(1_500))) < LOUDNESS_FLOOR, 'a second preview');
}

test('at 50 % a sound is 6 dB below full volume, and at 0 % nothing is heard', { timeout: 120_000 }, async (t) => {
  await quiet();
  assert.equal(await volumeSlider().inputValue(), '100');
  const full = await toneLoudness();
  await quiet();

  await setVolumeAndHearPreview(50);
  const half = await toneLoudness();
  await quiet();
  const drop = decibels(half / full);
  t.diagnostic(`50 % measured ${drop.toFixed(2)} dB`);
  assert.ok(Math.abs(drop + 6) <= 0.5, `50 % is ${drop.toFixed(2)} dB`);

  await setVolumeAndHearPreview(0);
  const from = recorder.frames();
  await play(tone);
  // The tone is 2 s long: the whole of it, and more, is silence.
  assert.ok((await recorder.peakBetween(from, from + recorder.msToFrames(3_000))) < LOUDNESS_FLOOR, 'heard at 0 %');

  await setVolumeAndHearPreview(100);
  assert.ok(Math.abs(decibels((await toneLoudness()) / full)) <= 0.5, 'back at full volume');
  await quiet();
});

test('the volume changed while a sound plays changes that sound', { timeout: 120_000 }, async (t) => {
  await quiet();
  assert.equal(await volumeSlider().inputValue(), '100');
  const from = recorder.frames();
  await play(longTone);
  const start = await recorder.waitForSound(from);
  const before = await rmsOver(recorder, start + recorder.msToFrames(100), 300);

  // Held down, the key moves the slider step by step; the preview waits for its release.
  await volumeSlider().focus();
  const pressedAt = recorder.frames();
  for (let step = 0; step < 50; step += 1) await page.keyboard.down('ArrowLeft');
  assert.equal(await volumeSlider().inputValue(), '50');
  const settled = recorder.frames();
  const after = await rmsOver(recorder, settled + recorder.msToFrames(300), 1_000);
  const drop = decibels(after / before);
  assert.ok(Math.abs(drop + 6) <= 0.5, `the playing sound went ${drop.toFixed(2)} dB`);

  // How soon it was heard, for the record: the first 10 ms at or below half the
  // full level (-6 dB) after the first step.
  const halved = recorder.windows(pressedAt).find((w) => w.rms <= before * 0.5 * 1.06);
  t.diagnostic(`the playing sound went ${drop.toFixed(2)} dB`);
  if (halved) {
    const after = (frame) => recorder.framesToMs(halved.frame - frame).toFixed(0);
    t.diagnostic(`heard at 50 % ${after(pressedAt)} ms after the first of 50 steps, ${after(settled)} ms after the last`);
  }

  const released = recorder.frames();
  await page.keyboard.up('ArrowLeft');
  // The preview cuts the tone off: one sound, then silence.
  const end = await recorder.waitForSilence(released, { quietMs: 500, timeoutMs: 15_000 });
  assert.ok((await recorder.peakBetween(end, end + recorder.msToFrames(1_000))) < LOUDNESS_FLOOR);
  await setVolumeAndHearPreview(100);
  await quiet();
});

test('a chosen output is used while it is there, the default meanwhile, and the list follows', { timeout: 180_000 }, async () => {
  await quiet();
  assert.deepEqual(await offeredOutputs(), ['System default', 'Null Output']);
  const added = await session.pulse.pactl(
    'load-module',
    'module-null-sink',
    `sink_name=${SECOND_SINK}`,
    `sink_properties=device.description=${SECOND_NAME}`,
  );
  assert.equal(added.code, 0, added.stderr);
  await waitFor(async () => (await offeredOutputs()).includes(SECOND_NAME), { timeoutMs: 10_000, what: 'the new sink listed' });
  await outputList().selectOption({ label: SECOND_NAME });
  await waitFor(async () => (await status()).output === SECOND_NAME, { timeoutMs: 10_000, what: 'the output in use' });

  // Heard on the chosen sink alone, under Bonko's name and the sound's.
  let second = await startRecorder(session, { sink: SECOND_SINK });
  try {
    const onDefault = recorder.frames();
    const from = second.frames();
    await play(tone);
    await second.waitForSound(from);
    const inputs = JSON.parse((await session.pulse.pactl('-f', 'json', 'list', 'sink-inputs')).stdout);
    const stream = inputs.find((input) => input.properties['application.id'] === 'app.bonko.Bonko');
    assert.ok(stream, JSON.stringify(inputs));
    assert.equal(stream.properties['application.name'], 'Bonko');
    assert.equal(stream.properties['application.icon_name'], 'app.bonko.Bonko');
    assert.equal(stream.properties['media.name'], 'tone');
    await second.waitForSilence(from, { quietMs: 300 });
    assert.ok((await recorder.peakBetween(onDefault, recorder.frames())) < LOUDNESS_FLOOR, 'heard on the default too');
  } finally {
    await second.stop();
  }

  // Unplugged: the default plays, the list keeps the choice as not connected.
  const removed = await session.pulse.pactl('unload-module', added.stdout.trim());
  assert.equal(removed.code, 0, removed.stderr);
  await waitFor(async () => (await offeredOutputs()).includes(`${SECOND_NAME} (not connected)`), {
    timeoutMs: 10_000,
    what: 'the removed sink shown as not connected',
  });
  assert.equal(await outputList().inputValue(), SECOND_SINK);
  assert.equal((await status()).output, 'System default');
  assert.ok((await toneLoudness()) > LOUDNESS_FLOOR);
  await quiet();

  // Plugged in again: used again, with no restart and nothing chosen anew.
  const again = await session.pulse.pactl(
    'load-module',
    'module-null-sink',
    `sink_name=${SECOND_SINK}`,
    `sink_properties=device.description=${SECOND_NAME}`,
  );
  assert.equal(again.code, 0, again.stderr);
  await waitFor(async () => (await offeredOutputs()).includes(SECOND_NAME), { timeoutMs: 10_000, what: 'the sink listed again' });
  second = await startRecorder(session, { sink: SECOND_SINK });
  try {
    const onDefault = recorder.frames();
    const from = second.frames();
    await play(tone);
    await second.waitForSound(from);
    await second.waitForSilence(from, { quietMs: 300 });
    assert.ok((await recorder.peakBetween(onDefault, recorder.frames())) < LOUDNESS_FLOOR, 'heard on the default too');
  } finally {
    await second.stop();
  }

  await outputList().selectOption({ label: 'System default' });
  await waitFor(async () => (await status()).output === 'System default', { timeoutMs: 10_000, what: 'the default again' });
  await session.pulse.pactl('unload-module', again.stdout.trim());
});

// The volume lives on the stream, and the stream on the server: a server that
// restarts must not bring the next sound back at full volume, nor lose it.
test('after the sound server restarts the next sound plays, at the volume chosen', { timeout: 120_000 }, async (t) => {
  await quiet();
  await setVolumeAndHearPreview(50);
  const before = await toneLoudness();
  await quiet();
  await recorder.stop(); // its server is going away
  recorder = null;
  await session.pulse.restart();
  recorder = await startRecorder(session);
  const afterRestart = await toneLoudness();
  await quiet();
  const change = decibels(afterRestart / before);
  t.diagnostic(`after the restart ${change.toFixed(2)} dB from before it`);
  assert.ok(Math.abs(change) <= 0.5, `after the restart the tone is ${change.toFixed(2)} dB from before it`);
  assert.equal((await status()).volume, 50);
});
