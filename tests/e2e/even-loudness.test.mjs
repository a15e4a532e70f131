// Even loudness on the real program: two files 20 dB apart, imported through the
// dialog, and the built-in default sound reach the sink within 1 LU of each other;
// a full-scale square wave is brought down before it can clip; with the switch
// off, the files play as they are again.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { chooseFileInDialog } from './harness/file-dialog.mjs';
import { integratedLoudness, largestSample } from './harness/loudness.mjs';
import { startRecorder, wavOf, writeToneWav } from './harness/sound-recorder.mjs';
import { waitFor } from './harness/wait.mjs';
import { openSettings, startDashboard } from './page-session.mjs';

let session;
let bonko;
let recorder;
let folder;
const files = {};

// A stereo square wave at full scale: mono would be spread to two channels 3 dB
// lower on the way out, and so never reach full scale at the sink by itself.
function writeFullScaleSquare(path, { seconds = 2, rate = 48_000, period = 48 } = {}) {
  const frames = seconds * rate;
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i += 1) {
    const value = i % period < period / 2 ? 32767 : -32767;
    data.writeInt16LE(value, i * 4);
    data.writeInt16LE(value, i * 4 + 2);
  }
  writeFileSync(path, wavOf(data, { rate, channels: 2 }));
  return path;
}

before(async () => {
  session = await startEnvironment();
  folder = join(session.root, 'loudness');
  mkdirSync(folder);
  // About as long as the default sound, so that the recordings gate alike.
  files.loud = writeToneWav(join(folder, 'loud.wav'), { frequency: 440, seconds: 2, amplitude: 0.5 });
  files.quiet = writeToneWav(join(folder, 'quiet.wav'), { frequency: 440, seconds: 2, amplitude: 0.05 });
  files.square = writeFullScaleSquare(join(folder, 'square.wav'));
  recorder = await startRecorder(session);
  bonko = await startDashboard(session);
  await importSounds();
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

let takes = 0;

async function importSounds() {
  await openSettings(bonko.page);
  for (const file of [files.loud, files.quiet, files.square]) {
    const rows = await bonko.page.locator('[data-sound-id]').count();
    await bonko.page.getByRole('button', { name: /Import Customs/ }).click();
    await chooseFileInDialog(session.display, file);
    await bonko.page.waitForFunction((count) => document.querySelectorAll('[data-sound-id]').length === count, rows + 1, {
      polling: 100,
      timeout: 10_000,
    });
  }
}

// Plays `name` to its end and gives back what the sink received of it.
async function recordPlay(name) {
  const from = recorder.frames();
  assert.deepEqual(await bonko.invoke('play_sound', { name }), { ok: true, value: null }, `play_sound ${name}`);
  const start = await recorder.waitForSound(from);
  const end = await recorder.waitForSilence(start);
  const pcm = recorder.pcmBetween(start, end);
  takes += 1;
  return { pcm, lufs: await integratedLoudness(pcm, folder, `take-${takes}.wav`) };
}

async function setEvenLoudness(on) {
  const toggle = bonko.page.getByRole('switch', { name: 'Even loudness' });
  if ((await toggle.getAttribute('aria-checked')) !== String(on)) await toggle.click();
  assert.equal(await toggle.getAttribute('aria-checked'), String(on));
  // The page stores the switch and pushes it in the same pass of its effects, so
  // once the stored text shows, the push is on the channel ahead of the next play.
  await bonko.page.waitForFunction((text) => localStorage.getItem('bonko_even_loudness') === text, String(on), {
    polling: 50,
    timeout: 10_000,
  });
}

test('two files 20 dB apart and the default sound play within 1 LU of each other', { timeout: 120_000 }, async (t) => {
  await setEvenLoudness(true);
  const standard = await recordPlay('bonkooo.mp3');
  const loud = await recordPlay(files.loud);
  const quiet = await recordPlay(files.quiet);
  const figures = { standard: standard.lufs, loud: loud.lufs, quiet: quiet.lufs };
  t.diagnostic(`at the sink, LUFS: ${JSON.stringify(figures)}`);
  for (const [name, lufs] of Object.entries(figures)) {
    assert.ok(Math.abs(lufs - standard.lufs) <= 1, `${name} at ${lufs} LUFS, the default at ${standard.lufs}: ${JSON.stringify(figures)}`);
  }
});

test('a full-scale square wave never reaches full scale at the sink', { timeout: 60_000 }, async (t) => {
  await setEvenLoudness(true);
  const square = await recordPlay(files.square);
  assert.ok(square.pcm.length > 0);
  t.diagnostic(`largest sample ${largestSample(square.pcm)} of 32767, ${square.lufs} LUFS`);
  assert.ok(largestSample(square.pcm) < 32767, `largest sample ${largestSample(square.pcm)}`);
});

test('with even loudness off the files play as they are', { timeout: 120_000 }, async (t) => {
  await setEvenLoudness(false);
  const loud = await recordPlay(files.loud);
  const quiet = await recordPlay(files.quiet);
  const apart = loud.lufs - quiet.lufs;
  t.diagnostic(`as they are, LUFS: loud ${loud.lufs}, quiet ${quiet.lufs}`);
  assert.ok(Math.abs(apart - 20) <= 1, `${apart} LU apart (${loud.lufs} and ${quiet.lufs} LUFS)`);
  // The square as its file has it reaches full scale: the test above can see clipping.
  const square = await recordPlay(files.square);
  assert.ok(largestSample(square.pcm) >= 32767, `largest sample ${largestSample(square.pcm)}`);
});

test('damaged records: one line in the log, and every sound measured again', { timeout: 120_000 }, async () => {
  const records = join(session.homeDirs.XDG_DATA_HOME, 'bonko', 'loudness.txt');
  const logFile = join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log');
  const damagedLines = () =>
    (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '').split('\n').filter((line) => line.includes('loudness records') && line.includes('damaged'));
  // What the run measured is kept, the files imported last included.
  await waitFor(() => existsSync(records) && readFileSync(records, 'utf8').includes(files.square), { what: 'the loudness records' });
  assert.match(readFileSync(records, 'utf8'), /^bonko-loudness 1\n/);
  assert.equal((await bonko.stop()).code, 0);
  // The loud file's own record, its stamp still true but its loudness made far
  // lower (believed, the file would be raised as far as its peak allows), and the
  // file cut short before its last line.
  const loudLine = readFileSync(records, 'utf8').split('\n').find((line) => line.endsWith(` ${files.loud}`));
  const [size, modified, , peak] = loudLine.split(' ');
  writeFileSync(records, `bonko-loudness 1\n${size} ${modified} -60 ${peak} ${files.loud}\n`);
  assert.deepEqual(damagedLines(), []);

  bonko = await startDashboard(session);
  await openSettings(bonko.page);
  await setEvenLoudness(true);
  const standard = await recordPlay('bonkooo.mp3');
  const loud = await recordPlay(files.loud);
  const quiet = await recordPlay(files.quiet);
  for (const lufs of [loud.lufs, quiet.lufs]) assert.ok(Math.abs(lufs - standard.lufs) <= 1, `${lufs} LUFS, the default at ${standard.lufs}`);
  assert.equal(damagedLines().length, 1, damagedLines().join('\n'));
  await waitFor(() => readFileSync(records, 'utf8').includes(files.quiet), { what: 'the records written again' });
  assert.match(readFileSync(records, 'utf8'), /\nend \d+\n$/);
});

test('a well-formed record no measurement could give silences nothing', { timeout: 120_000 }, async () => {
  const records = join(session.homeDirs.XDG_DATA_HOME, 'bonko', 'loudness.txt');
  const logFile = join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log');
  await waitFor(() => existsSync(records) && readFileSync(records, 'utf8').includes('/bonkooo.mp3'), { what: 'the default sound recorded' });
  assert.equal((await bonko.stop()).code, 0);
  const damagedBefore = readFileSync(logFile, 'utf8').split('\n').filter((line) => line.includes('loudness records') && line.includes('damaged')).length;
  // The default sound's own record, whole and with its stamp true, but far below
  // the gate: believed, it would set every sound's level 170 dB down.
  const lines = readFileSync(records, 'utf8').split('\n');
  const at = lines.findIndex((line) => line.endsWith('/bonkooo.mp3'));
  const fields = lines[at].split(' ');
  fields[2] = '-190';
  lines[at] = fields.join(' ');
  writeFileSync(records, lines.join('\n'));

  bonko = await startDashboard(session);
  await openSettings(bonko.page);
  await setEvenLoudness(true);
  const standard = await recordPlay('bonkooo.mp3');
  const loud = await recordPlay(files.loud);
  assert.ok(Math.abs(loud.lufs - standard.lufs) <= 1, `${loud.lufs} LUFS, the default at ${standard.lufs}`);
  assert.ok(standard.lufs > -40, `the default sound at ${standard.lufs} LUFS`);
  const damagedAfter = readFileSync(logFile, 'utf8').split('\n').filter((line) => line.includes('loudness records') && line.includes('damaged')).length;
  assert.equal(damagedAfter, damagedBefore + 1);
});
