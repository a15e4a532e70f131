// One Bonko per user: a second start brings the running one's window forward (or,
// from the tray, shows nothing) and exits; a crashed run does not block the next
// start; and a start in the tray with no tray to sit in shows its window once.
// Without a runtime folder it keeps to a folder of its own: another user's socket
// in the shared temporary folder is never reached.
import assert from 'node:assert/strict';
import { chmodSync, statSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { startProcess } from './harness/processes.mjs';
import { makeTempRoot } from './harness/temp-root.mjs';
import { raceTimeout, sleep, waitFor } from './harness/wait.mjs';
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

  test('with its socket gone a start does not run beside it, and says why', async () => {
    unlinkSync(join(session.homeDirs.XDG_RUNTIME_DIR, 'app.bonko.Bonko.socket'));
    const again = session.spawnBonko({ args: ['--minimized'] });
    const exit = await raceTimeout(again.exited, 30_000, { code: 'still running' });
    assert.equal(exit.code, 101, again.output());
    assert.match(again.stderr, /Bonko does not start a second time: another Bonko holds the lock but does not answer\n/);
    assert.equal(session.tray.state().items.length, 1, 'a second tray item');
    assert.equal(bonko.process.exitInfo, null, 'the running instance ended');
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

// Another local user (the kernel's overflow uid): in a shared sticky folder, as
// /tmp is, it makes the fallback runtime folder Qt would choose its own and
// listens where Qt would then put the socket, answering with terminal escapes
// and a status line. It says each connection it gets.
const IMPOSTOR = `
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const shared = process.argv[1];
fs.mkdirSync(path.join(shared, 'runtime-root'), { mode: 0o700 });
fs.mkdirSync(path.join(shared, 'cache', 'bonko'), { recursive: true, mode: 0o700 });
const socketPath = path.join(shared, 'app.bonko.Bonko.socket');
const server = net.createServer((connection) => {
  console.log('connection');
  connection.on('error', () => {});
  connection.end('\\x1b]0;owned\\x07{"paused":false,"idleSeconds":0}\\n');
});
server.listen(socketPath, () => {
  fs.chmodSync(socketPath, 0o777);
  console.log('ready');
});
`;
const OTHER_UID = '65534';

describe('without a runtime folder, beside another user', { skip: process.getuid() !== 0 && 'needs root for a second user' }, () => {
  let session;
  let shared;
  let impostor;
  let env;

  before(async () => {
    session = await startEnvironment({ trayHost: false });
    shared = makeTempRoot('bonko-shared-');
    chmodSync(shared.path, 0o1777);
    impostor = startProcess(
      'setpriv',
      [`--reuid=${OTHER_UID}`, `--regid=${OTHER_UID}`, '--clear-groups', process.execPath, '-e', IMPOSTOR, shared.path],
      { env: { PATH: process.env.PATH }, name: 'impostor' },
    );
    await impostor.waitForOutput(/^ready$/m);
    env = { XDG_RUNTIME_DIR: undefined, TMPDIR: shared.path };
  });

  after(async () => {
    await impostor?.stop();
    await session?.stop();
    shared?.remove();
  });

  test('it keeps to a folder of its own and runs once; the other user hears nothing', async () => {
    const bonko = await session.launchBonko({ args: ['--minimized'], env });
    try {
      await bonko.bridgeReady();
      await waitPastSplash(bonko.page);
      // A second Bonko that runs beside the first never ends by itself.
      const again = session.spawnBonko({ args: ['--minimized'], env });
      const handedOver = await raceTimeout(again.exited, 30_000, 'still running');
      assert.deepEqual(handedOver, { code: 0, signal: null, error: null }, again.output());
      const status = session.spawnBonko({ args: ['--status'], env });
      assert.equal((await status.exited).code, 0, status.output());
      assert.doesNotMatch(impostor.stdout, /connection/);
      assert.equal(JSON.parse(status.stdout).storage, 'ok');
      assert.equal(bonko.process.exitInfo, null, 'the running instance ended');

      const folder = join(session.homeDirs.XDG_CACHE_HOME, 'bonko', 'run');
      assert.equal(statSync(folder).mode & 0o777, 0o700);
      assert.ok(statSync(join(folder, 'app.bonko.Bonko.socket')).isSocket());
    } finally {
      await bonko.stop();
    }
  });

  test('with no folder of its own to be had it does not start, and says why', async () => {
    // The cache folder's bonko/ is the other user's.
    const theirs = { ...env, XDG_CACHE_HOME: join(shared.path, 'cache') };
    const start = session.spawnBonko({ args: ['--minimized'], env: theirs });
    const exit = await raceTimeout(start.exited, 30_000, { code: 'still running' });
    assert.equal(exit.code, 101, start.output());
    assert.match(
      start.stderr,
      /Bonko cannot make sure it runs only once, so it does not start: XDG_RUNTIME_DIR is not set, and no private folder of ours instead: \S+ belongs to another user\n/,
    );
    const status = session.spawnBonko({ args: ['--status'], env: theirs });
    assert.equal((await status.exited).code, 1, status.output());
    assert.equal(status.stdout, '');
    assert.match(status.stderr, /^bonko: cannot reach Bonko: /);
    assert.doesNotMatch(impostor.stdout, /connection/);
  });
});
