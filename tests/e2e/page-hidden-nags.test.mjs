// The nag loop's whole point on the real program: with the window hidden and
// nobody at the keyboard for six minutes, a 10 s threshold in repeat mode nags
// at every multiple, past the five minutes after which the engine would slow a
// hidden page's timers. About seven minutes; its own environment lets the
// runner run it beside the other files.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow, movePointer, sendCloseRequest } from './harness/x11-windows.mjs';
import {
  builtInSoundsMissing,
  chooseIdlePreset,
  clickTrayIcon,
  dashboardTexts,
  idleSecondsShown,
  startDashboard,
  waitForDashboardTexts,
} from './page-session.mjs';

const HIDDEN_FOR_MS = 6 * 60_000 + 10_000;
const THRESHOLD_S = 10;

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

test(
  'hidden for six minutes without input, a 10 s threshold with repeat nags at every multiple',
  { skip: builtInSoundsMissing, timeout: HIDDEN_FOR_MS + 5 * 60_000 },
  async () => {
    // The idle period starts here; the threshold is set well inside it.
    await movePointer(session.display, 30, 30);
    const nagsBefore = Number((await dashboardTexts(bonko.page)).nags);
    await chooseIdlePreset(bonko.page, '10s');
    const spy = await installBridgeSpy(bonko.page);
    await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
    assert.equal(await bonko.page.evaluate(() => document.visibilityState), 'hidden');

    await sleep(HIDDEN_FOR_MS);
    assert.equal(await isMainWindowViewable(session.display), false, 'the window came back by itself');

    // What the user finds on opening the window from the tray (a hidden page
    // keeps its idle clock to itself). A poll shows its idle time a moment before
    // its nag is counted: wait for a reading where the two agree.
    await clickTrayIcon(session);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window from the tray' });
    const texts = await waitForDashboardTexts(
      bonko.page,
      ({ idle, nags }) => Number(nags) - nagsBefore === Math.floor(idleSecondsShown(idle) / THRESHOLD_S),
      { timeoutMs: 10_000, what: 'one nag for every multiple of 10 s idle' },
    ).catch(async (error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await dashboardTexts(bonko.page))}`);
    });
    const idle = idleSecondsShown(texts.idle);
    assert.ok(idle >= 360, `idle for only ${idle} s`);
    // The spy was installed just after the threshold was set, before any nag.
    // The loop goes on nagging while this reads, and the dashboard shows a nag
    // at the poll's next drawing: every play is one the count shows, at once or
    // within a few seconds, and none is missing from it.
    const plays = (await spy.calls()).filter((call) => call.operation === 'play_sound').length;
    assert.ok(plays >= Number(texts.nags) - nagsBefore, `${plays} plays for ${Number(texts.nags) - nagsBefore} nags`);
    await waitForDashboardTexts(bonko.page, ({ nags }) => Number(nags) - nagsBefore >= plays, {
      timeoutMs: 5_000,
      what: `the dashboard to count the ${plays} nags played`,
    });
  },
);
