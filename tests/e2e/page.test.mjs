// The page on the real program: the dashboard after start-up, the stored
// preferences, a nag at the threshold that input right after cuts short,
// pausing, and both themes as X shows them.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import {
  builtInSoundsMissing,
  captureMainWindow,
  chooseIdlePreset,
  dashboardTexts,
  idleSecondsShown,
  startDashboard,
  startSinkRecorder,
  waitForDashboard,
  waitForDashboardTexts,
} from './page-session.mjs';

let session;
let bonko;

before(async () => {
  session = await startEnvironment();
  bonko = await startDashboard(session);
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

const storedPreferences = (page) =>
  page.evaluate(() => ({
    bonko_slaps: localStorage.getItem('bonko_slaps'),
    bonko_theme: localStorage.getItem('bonko_theme'),
    bonko_sound: localStorage.getItem('bonko_sound'),
  }));

test('after start the dashboard watches and storage holds the three defaults', async () => {
  await movePointer(session.display, 20, 20);
  const texts = await waitForDashboardTexts(bonko.page, ({ idle }) => /^IDLE FOR 00:00:0\d$/.test(idle ?? ''), {
    what: 'a fresh idle time on the dashboard',
  });
  assert.equal(texts.status, 'Actively Watching');
  assert.equal(texts.title, 'Focused Mode');
  assert.equal(texts.pauseButton, 'Pause Session');
  assert.equal(texts.bars, 3);
  assert.deepEqual(await storedPreferences(bonko.page), {
    bonko_slaps: '0',
    bonko_theme: 'dark',
    bonko_sound: 'default',
  });
  const themes = await bonko.page.evaluate(() => [
    document.documentElement.getAttribute('data-theme'),
    document.body.getAttribute('data-theme'),
  ]);
  assert.deepEqual(themes, ['dark', 'dark']);
});

test(
  'at a 10 s threshold a nag sounds at the first poll at or past 10 s, and input right after stops it',
  { skip: builtInSoundsMissing, timeout: 90_000 },
  async (t) => {
    const sink = await startSinkRecorder(session);
    t.after(() => sink.stop());
    const spy = await installBridgeSpy(bonko.page);
    const nagsBefore = Number((await dashboardTexts(bonko.page)).nags);

    await movePointer(session.display, 40, 40);
    await chooseIdlePreset(bonko.page, '10s');
    const quiet = sink.mark();
    const atNag = await waitForDashboardTexts(bonko.page, ({ nags }) => Number(nags) === nagsBefore + 1, {
      timeoutMs: 30_000,
      what: 'the Nags tile to count the nag',
    });
    // Right after, while the nag is fresh: this is what the next poll reads as 0.
    await movePointer(session.display, 60, 60);

    // Polls read whole seconds about a second apart, so the first one at or
    // past the threshold reads 10, or 11 when two readings straddle it.
    const idleAtNag = idleSecondsShown(atNag.idle);
    assert.ok(idleAtNag >= 10 && idleAtNag <= 11, `nagged at ${atNag.idle}`);
    await sink.waitForSound(quiet);
    const plays = (await spy.calls()).filter((call) => call.operation === 'play_sound');
    assert.deepEqual(
      plays.map((call) => JSON.parse(call.args)),
      [{ name: 'bonkooo.mp3', nag: true }],
    );

    // Leaving the settings requested a stop too; the one that counts comes after the nag.
    await waitFor(
      async () => (await spy.calls()).some((call) => call.operation === 'stop_sound' && call.at >= plays[0].at),
      { what: 'stop_sound after the input' },
    );
    // The default sound lasts about two seconds and the stop comes about one
    // second after it started: from shortly after the stop, the sink is silent.
    await sleep(300);
    const from = sink.mark();
    await sleep(600);
    assert.equal(sink.isLoud(from, sink.mark()), false, 'the sound went on after stop_sound');
    assert.equal((await dashboardTexts(bonko.page)).nags, String(nagsBefore + 1));
  },
);

test('pausing shows the resting look and no nag comes, even far past the threshold', { timeout: 90_000 }, async () => {
  await movePointer(session.display, 80, 80);
  await chooseIdlePreset(bonko.page, '10s');
  await bonko.page.getByRole('button', { name: 'Pause Session' }).click();
  const paused = await waitForDashboardTexts(bonko.page, ({ pauseButton }) => pauseButton === 'Resume Guard');
  assert.deepEqual(
    { status: paused.status, title: paused.title, idle: paused.idle, bars: paused.bars },
    { status: 'Monitoring Paused', title: 'Resting...', idle: 'TIMER STANDBY', bars: 0 },
  );
  const spy = await installBridgeSpy(bonko.page);
  const spyFrom = Date.now();
  await sleep(14_000);
  const calls = (await spy.calls()).filter((call) => call.at >= spyFrom).map((call) => call.operation);
  assert.deepEqual(calls, [], 'the paused page asked the backend');
  assert.equal((await dashboardTexts(bonko.page)).nags, paused.nags);

  await bonko.page.getByRole('button', { name: 'Resume Guard' }).click();
  const resumed = await waitForDashboardTexts(bonko.page, ({ pauseButton }) => pauseButton === 'Pause Session');
  assert.equal(resumed.status, 'Actively Watching');
  // The first poll after resuming reads an idle time past the threshold and asks for a nag at once.
  await waitFor(async () => (await spy.calls()).some((call) => call.operation === 'play_sound'), {
    what: 'the nag after resuming',
  });
});

// Key colours of each look, sampled from the window as X shows it. The palette
// is fixed in both themes, so the preview button is orange either way.
const looks = {
  dark: { background: [9, 9, 11], panel: [9, 9, 11] },
  light: { background: [248, 250, 252], panel: [254, 254, 255] },
};
const ORANGE_500 = [255, 105, 0];

function assertColour(actual, expected, tolerance, what) {
  const off = actual.some((channel, index) => Math.abs(channel - expected[index]) > tolerance);
  assert.ok(!off, `${what}: rgb(${actual}) is not within ${tolerance} of rgb(${expected})`);
}

for (const theme of ['dark', 'light']) {
  test(`the ${theme} theme shows its key colours`, { timeout: 60_000 }, async (t) => {
    if ((await bonko.page.evaluate(() => document.documentElement.getAttribute('data-theme'))) !== theme) {
      await bonko.page.evaluate((name) => localStorage.setItem('bonko_theme', name), theme);
      await bonko.page.reload();
      await waitForDashboard(bonko.page);
    }
    await bonko.page.getByRole('button', { name: 'Settings' }).hover().catch(() => {});
    await bonko.page.mouse.move(0, 0);
    await sleep(1_000);
    const boxes = await bonko.page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
      return { preview: box('.dashboard__preview'), actions: box('.dashboard__actions') };
    });
    const dir = process.env.BONKO_SCREENSHOT_DIR ?? join(session.root, 'screenshots');
    mkdirSync(dir, { recursive: true });
    const png = join(dir, `page-${theme}.png`);
    const shot = await captureMainWindow(session.display, png);
    t.diagnostic(`screenshot: ${png}`);

    const look = looks[theme];
    assertColour(shot.at(2, 2), look.background, 6, 'page background');
    assertColour(shot.at(boxes.actions.x + 8, boxes.actions.y + 8), look.panel, 8, 'glass panel');
    assertColour(
      shot.at(boxes.preview.x + 12, boxes.preview.y + boxes.preview.height / 2),
      ORANGE_500,
      24,
      'left end of the preview button',
    );
  });
}
