// One Bonko per user: a second start brings the running one's window forward (or,
// from the tray, shows nothing) and exits; a crashed run does not block the next
// start; and a start in the tray with no tray to sit in shows its window once.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';
import { waitPastSplash } from './page-session.mjs';

describe('with a tray', () => {
  let session;
  let bonko;
  const isViewable = async () => (await mainWindow(session.display))?.viewable === true;

  before(async () => {
    session = await startEnvironment();
    bonko = await session.launchBonko({ args: ['--minimized'] });
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    await session.tray.waitForItem();
  });

  after(async () => {
    await bonko?.stop();
    await session?.stop();
  });

  test('a second start in the tray exits at once and shows nothing', async () => {
    const again = session.spawnBonko({ args: ['--minimized'] });
    assert.deepEqual(await again.exited, { code: 0, signal: null, error: null }, again.output());
    await sleep(500);
    assert.equal(await isViewable(), false);
    assert.equal(session.tray.state().items.length, 1, 'a second tray item');
  });

  test('a second start shows the running window and exits', async () => {
    const again = session.spawnBonko();
    assert.deepEqual(await again.exited, { code: 0, signal: null, error: null }, again.output());
    await waitFor(isViewable, { what: 'the running instance to show its window' });
    assert.equal(session.tray.state().items.length, 1, 'a second tray item');
    assert.equal(bonko.process.exitInfo, null, 'the running instance ended');

    // Closed to the tray again, it comes back the same way.
    await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
    await waitFor(async () => !(await isViewable()), { what: 'the window to hide' });
    const third = session.spawnBonko();
    assert.equal((await third.exited).code, 0, third.output());
    await waitFor(isViewable, { what: 'the window again' });
  });

  test('after a crash the next start runs', async () => {
    await bonko.stop('SIGKILL');
    bonko = await session.launchBonko({ args: ['--minimized'] });
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    assert.equal(bonko.process.exitInfo, null);
    // And it is the one instance again: the next start hands over to it.
    const again = session.spawnBonko({ args: ['--minimized'] });
    assert.equal((await again.exited).code, 0, again.output());
    assert.equal(bonko.process.exitInfo, null);
  });
});

describe('without a tray', () => {
  let session;

  before(async () => {
    session = await startEnvironment({ trayHost: false });
  });

  after(async () => {
    await session?.stop();
  });

  test('a start in the tray shows its window after a wait, and says why', async () => {
    const bonko = await session.launchBonko({ args: ['--minimized'] });
    try {
      await bonko.bridgeReady();
      await waitPastSplash(bonko.page);
      await bonko.process.waitForOutput(/No system tray found: showing the window instead\n/, { stream: 'stderr' });
      await waitFor(async () => (await mainWindow(session.display))?.viewable === true, { what: 'the window' });
      // The nag loop runs as it would from the tray.
      assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
    } finally {
      await bonko.stop();
    }
  });
});
