// The sound library on the real program: files imported through the native
// open-file dialog, driven as a person would (a path typed, Enter), previewed
// and heard at the sound server's sink; a cancelled dialog; and a library that
// the next launch shows as the user left it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { cancelDialog, chooseFileInDialog } from './harness/file-dialog.mjs';
import { runCommand } from './harness/run-command.mjs';
import { startRecorder, writeToneWav } from './harness/sound-recorder.mjs';
import { openSettings, startDashboard } from './page-session.mjs';

let session;
let bonko;
let recorder;
let wavPath;
let m4aPath;
const consoleErrors = [];

before(async () => {
  session = await startEnvironment();
  // A blank in the folder's name: the path must reach the backend whole.
  const folder = join(session.root, 'my sounds');
  mkdirSync(folder);
  wavPath = writeToneWav(join(folder, 'tone.wav'), { frequency: 440, seconds: 3 });
  m4aPath = join(folder, 'chime.m4a');
  const encoded = await runCommand('ffmpeg', [
    '-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=660:duration=3',
    '-c:a', 'aac', '-b:a', '96k', m4aPath,
  ]);
  assert.equal(encoded.code, 0, encoded.stderr);
  recorder = await startRecorder(session);
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

async function launchIntoSettings() {
  bonko = await startDashboard(session);
  bonko.page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  await openSettings(bonko.page);
  return bonko.page;
}

// The settings view of the running program (a test before may have left it on
// the dashboard), or of a fresh one.
async function settingsPage() {
  if (!bonko) return launchIntoSettings();
  if (!(await bonko.page.getByRole('button', { name: 'Save' }).isVisible())) await openSettings(bonko.page);
  return bonko.page;
}

const rowIds = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[data-sound-id]')].map((row) => row.getAttribute('data-sound-id')));
const rowText = (page, name) => page.getByRole('listitem').filter({ hasText: name }).innerText();
const BUILT_IN = ['default', 'sexy', 'goat', 'yamete', 'fart', 'whiny', 'uoooo', 'weird'];

async function importThroughDialog(page, path) {
  const before = (await rowIds(page)).length;
  await page.getByRole('button', { name: /Import Customs/ }).click();
  await chooseFileInDialog(session.display, path);
  await page.waitForFunction((count) => document.querySelectorAll('[data-sound-id]').length === count, before + 1, {
    polling: 100,
    timeout: 10_000,
  });
}

test('a WAV and an M4A imported through the dialog are listed and heard', { timeout: 180_000 }, async () => {
  const page = await launchIntoSettings();
  assert.deepEqual(await rowIds(page), BUILT_IN);

  await importThroughDialog(page, wavPath);
  await importThroughDialog(page, m4aPath);
  const ids = await rowIds(page);
  assert.deepEqual(ids.slice(0, 8), BUILT_IN);
  assert.equal(ids.length, 10);
  for (const id of ids.slice(8)) assert.match(id, /^[0-9a-z]+$/);
  assert.match(await rowText(page, 'tone.wav'), /Imported sound/i);
  assert.match(await rowText(page, 'chime.m4a'), /Imported sound/i);
  // Imported, not chosen: the default keeps the badge.
  assert.equal(await page.locator('[data-sound-id="default"]').getAttribute('aria-current'), 'true');

  let from = recorder.frames();
  await page.getByRole('button', { name: 'Play tone.wav' }).click();
  await recorder.waitForSound(from);
  await page.getByRole('button', { name: 'Pause tone.wav' }).click();
  await recorder.waitForSilence(recorder.frames());

  from = recorder.frames();
  await page.getByRole('button', { name: 'Play chime.m4a' }).click();
  await recorder.waitForSound(from);
  // Another row's preview moves the mark.
  await page.getByRole('button', { name: 'Play tone.wav' }).click();
  assert.equal(await page.getByRole('button', { name: 'Pause tone.wav' }).count(), 1);
  assert.equal(await page.getByRole('button', { name: 'Play chime.m4a' }).count(), 1);
  await page.getByRole('button', { name: 'Save' }).click();
  await recorder.waitForSilence(recorder.frames());
  assert.deepEqual(consoleErrors, []);
});

test('a cancelled dialog changes nothing and logs nothing', { timeout: 120_000 }, async () => {
  const page = await settingsPage();
  const idsBefore = await rowIds(page);
  await page.getByRole('button', { name: /Import Customs/ }).click();
  await cancelDialog(session.display);
  // The page hears of the cancel over the bridge; give it that moment.
  await page.waitForTimeout(500);
  assert.deepEqual(await rowIds(page), idsBefore);
  assert.deepEqual(consoleErrors, []);
});

test('the next launch shows the library as the user left it', { timeout: 180_000 }, async () => {
  const page = await settingsPage();
  if ((await rowIds(page)).length === 8) await importThroughDialog(page, wavPath);
  await page.locator('[data-sound-id="fart"]').hover();
  await page.getByRole('button', { name: 'Delete 💨 Fart' }).click();
  const left = await rowIds(page);
  assert.ok(!left.includes('fart'));

  assert.equal((await bonko.stop('SIGTERM')).code, 0);
  const next = await launchIntoSettings();
  assert.deepEqual(await rowIds(next), left);
});
