import assert from 'node:assert/strict';
import { accessSync, constants, readdirSync, readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { descendantsOf } from './harness/proc-tree.mjs';
import { runCommand } from './harness/run-command.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow } from './harness/x11-windows.mjs';

// With no GPU the program draws its page in software: an OpenGL context there
// would only be Mesa emulating a GPU, whose driver and LLVM stay mapped (and their
// heap allocated) all day while the window sits hidden in the tray.

const EMULATED_GL = /\/(swrast_dri|kms_swrast_dri|libgallium[^/]*|libLLVM[^/]*)\.so/;

function machineHasRenderNode() {
  try {
    return readdirSync('/dev/dri').some((name) => {
      if (!name.startsWith('renderD')) return false;
      try {
        accessSync(`/dev/dri/${name}`, constants.R_OK | constants.W_OK);
        return true;
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

function emulatedGlMappedBy(pid) {
  try {
    return readFileSync(`/proc/${pid}/maps`, 'utf8')
      .split('\n')
      .map((line) => EMULATED_GL.exec(line)?.[0])
      .filter(Boolean);
  } catch {
    return [];
  }
}

// Distinct colours in the window as the X server shows it: a page that failed to
// reach the screen leaves one flat colour.
async function coloursOnScreen(display, windowId) {
  const { code, stdout, stderr } = await runCommand('import', ['-display', display, '-window', windowId, '-format', '%k', 'info:'], {
    env: { PATH: process.env.PATH, DISPLAY: display },
  });
  assert.equal(code, 0, stderr);
  return Number(stdout.trim());
}

let session;
before(async () => {
  session = await startEnvironment();
});
after(async () => {
  await session?.stop();
});

test('without a GPU no OpenGL driver is loaded, and the page still reaches the screen', { timeout: 90_000 }, async (t) => {
  if (machineHasRenderNode()) {
    t.skip('this machine has a GPU the program may draw with');
    return;
  }
  const bonko = await session.launchBonko();
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  await waitFor(() => isMainWindowViewable(session.display), { timeoutMs: 30_000, what: 'the window after the splash' });

  const window = await mainWindow(session.display);
  await waitFor(async () => (await coloursOnScreen(session.display, window.id)) > 16, {
    timeoutMs: 30_000,
    intervalMs: 250,
    what: 'the dashboard on the screen',
  });

  const mapped = [bonko.pid, ...descendantsOf(bonko.pid).map((child) => child.pid)].flatMap(emulatedGlMappedBy);
  assert.deepEqual([...new Set(mapped)], []);
});
