// The page is where the nag loop lives: a renderer that dies (a crash, the
// system's out-of-memory killer picking the largest process) or hangs must not
// leave Bonko silent. The page is loaded again by itself, the window stays as
// the user left it, and meanwhile the command line says the page is gone.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { PAGE_URL_PREFIX } from './harness/bonko.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { descendantsOf, roleOf } from './harness/proc-tree.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, chooseIdlePreset, startDashboard, startSinkRecorder, waitPastSplash } from './page-session.mjs';

let session;
let bonko;
let recorder;
// The page as the debugging connection of the moment sees it.
let page;

before(async () => {
  session = await startEnvironment();
  bonko = await startDashboard(session);
  page = bonko.page;
  recorder = await startSinkRecorder(session);
});

after(async () => {
  if (page) await page.context().browser().close().catch(() => {});
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

function rendererPid() {
  const renderers = descendantsOf(bonko.pid).filter((stat) => roleOf(stat, bonko.pid) === 'renderer');
  assert.equal(renderers.length, 1, 'one renderer');
  return renderers[0].pid;
}

const lossLines = () => bonko.process.stderr.match(/Bonko's page stopped \(.+\): loading it again in .+\n/g) ?? [];

async function waitForLoss(count, what) {
  await waitFor(() => lossLines().length >= count, { timeoutMs: 40_000, what });
  return lossLines()[count - 1];
}

/**
 * The page back past its splash, in a renderer that is not `oldPid`. The
 * debugging connection holds the lost page as crashed for good, so the new one
 * is found over a connection of its own.
 */
async function waitForPageBack(oldPid) {
  await waitFor(
    () => {
      const renderers = descendantsOf(bonko.pid).filter((stat) => roleOf(stat, bonko.pid) === 'renderer');
      return renderers.length === 1 && renderers[0].pid !== oldPid;
    },
    { timeoutMs: 30_000, what: 'a new renderer' },
  );
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${bonko.port}`, { noDefaults: true });
  page = await waitFor(
    () => browser.contexts().flatMap((context) => context.pages()).find((candidate) => candidate.url().startsWith(PAGE_URL_PREFIX)),
    { what: 'the page loaded again' },
  );
  await waitPastSplash(page);
}

/**
 * Playwright asserts on a late reply from a renderer that died mid-request
 * ("Target crashed"), and throws it where no test can catch it; so no
 * debugging connection is open when a renderer is made to die or hang.
 */
async function closeConnection() {
  await page.context().browser().close().catch(() => {});
}

async function status() {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  return { code: exit.code, stdout: started.stdout, stderr: started.stderr };
}

test('a renderer that keeps dying is replaced each time, later and later, and the page nags again', { skip: builtInSoundsMissing }, async () => {
  await chooseIdlePreset(bonko.page, '10s');
  assert.equal((await status()).code, 0);

  // Each death comes soon after the last load, so each waits twice as long.
  const delays = [];
  for (let death = 1; death <= 4; death += 1) {
    const pid = rendererPid();
    await closeConnection();
    process.kill(pid, 'SIGKILL');
    const line = await waitForLoss(death, `loss ${death} to be said`);
    delays.push(Number(/in ([\d.]+) s/.exec(line)[1]));
    if (death === 4) {
      // Eight seconds without a page: the command line must not call that fine.
      const answer = await status();
      assert.equal(answer.code, 1, answer.stdout);
      assert.match(answer.stderr, /page has stopped/);
    }
    await waitForPageBack(pid);
  }
  assert.deepEqual(delays, [1, 2, 4, 8]);
  assert.ok(await isMainWindowViewable(session.display), 'the window the user had open stays open');

  // The threshold the user chose is kept, and nobody touches the X server.
  const from = recorder.mark();
  await recorder.waitForSound(from, { timeoutMs: 30_000 });
  const answer = await status();
  assert.equal(answer.code, 0, answer.stderr);
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
});

test('a hung renderer is ended and the page loaded again, in a window the user had closed', async () => {
  await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
  await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window hidden' });
  const before = lossLines().length;
  const pid = rendererPid();
  await closeConnection();
  process.kill(pid, 'SIGSTOP');
  const line = await waitForLoss(before + 1, 'the hang to be found');
  assert.match(line, /stopped answering/);
  await waitForPageBack(pid);
  // The new page's splash ends with a request to show the window: not the user's wish.
  await sleep(2_000);
  assert.equal(await isMainWindowViewable(session.display), false, 'the window came up by itself');
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
});
