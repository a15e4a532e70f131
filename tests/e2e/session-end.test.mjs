// Log-out as an X session manager runs it: the program is asked to save, then to
// end. It must end cleanly (so what the page stored is on disk), and must not ask
// to be restored at the next log-in, where the autostart entry (if any) starts it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { startSessionManager } from './harness/session-manager.mjs';

let session;
let manager;

before(async () => {
  session = await startEnvironment();
  manager = await startSessionManager(session.root);
});

after(async () => {
  await manager?.stop();
  await session?.stop();
});

test('log-out ends the program cleanly, its storage written, and asks for no restore', async () => {
  const value = `kept through log-out ${Date.now()}`;
  const bonko = await session.launchBonko({ args: ['--minimized'], env: { SESSION_MANAGER: manager.address } });
  try {
    await bonko.bridgeReady();
    await manager.waitFor(/^registered$/m);
    await bonko.page.evaluate((text) => localStorage.setItem('bonko_e2e_logout', text), value);

    manager.saveForShutdown();
    await manager.waitFor(/^save-yourself-done 1$/m);
    // SmRestartNever
    assert.match(manager.output(), /^property RestartStyleHint 3$/m);
    manager.endSession();
    assert.deepEqual(await bonko.process.exited, { code: 0, signal: null, error: null }, bonko.output());
  } finally {
    await bonko.stop();
  }

  const again = await session.launchBonko({ args: ['--minimized'] });
  try {
    await again.bridgeReady();
    assert.equal(await again.page.evaluate(() => localStorage.getItem('bonko_e2e_logout')), value);
  } finally {
    await again.stop();
  }
});
