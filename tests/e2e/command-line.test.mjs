// A later start with a command drives the running Bonko over its one-instance
// channel and exits: 0 done, 1 not running, 2 bad arguments, which never reach
// the running program. `--status` is one line of JSON, for status bars.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable } from './harness/x11-windows.mjs';
import { waitPastSplash } from './page-session.mjs';

const ACCEPTED_FORMS = '--pause 90s|30m|2h|tomorrow';

/** Runs `bonko <args>` to its end. */
async function run(session, args) {
  const started = session.spawnBonko({ args });
  const exit = await started.exited;
  return { code: exit.code, stdout: started.stdout, stderr: started.stderr, output: started.output() };
}

async function status(session) {
  const result = await run(session, ['--status']);
  assert.equal(result.code, 0, result.output);
  assert.match(result.stdout, /^[^\n]+\n$/, 'one line');
  return JSON.parse(result.stdout);
}

/** One raw request on the channel, as any program of this user could send it. */
function rawRequest(session, bytes) {
  const socketPath = join(session.homeDirs.XDG_RUNTIME_DIR, 'app.bonko.Bonko.socket');
  return new Promise((resolve, reject) => {
    let reply = '';
    const socket = connect(socketPath, () => socket.write(bytes));
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => (reply += chunk));
    socket.on('close', () => resolve(reply));
    socket.on('error', reject);
    socket.setTimeout(15_000, () => socket.destroy(new Error('no reply')));
  });
}

describe('with Bonko running', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment();
    bonko = await session.launchBonko({ args: ['--minimized'] });
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
  });

  after(async () => {
    await bonko?.stop();
    await session?.stop();
  });

  test('--status tells the pause, the idle time, today\'s nags, the storage and why it keeps quiet', async () => {
    const now = await status(session);
    assert.deepEqual(Object.keys(now), ['paused', 'pausedUntil', 'idleSeconds', 'nagsToday', 'storage', 'quiet']);
    assert.equal(now.storage, 'ok');
    assert.equal(now.quiet, null);
    assert.equal(now.paused, false);
    assert.equal(now.pausedUntil, null);
    assert.ok(Number.isInteger(now.idleSeconds) && now.idleSeconds >= 0, JSON.stringify(now));
    assert.equal(now.nagsToday, 0);
  });

  test('--pause 2s pauses the page, and the pause ends by itself', async () => {
    const before = Date.now();
    const result = await run(session, ['--pause', '2s']);
    assert.equal(result.code, 0, result.output);
    assert.equal(result.stdout, '');
    const paused = await status(session);
    assert.equal(paused.paused, true);
    // Local time with its offset, two seconds on from the request.
    assert.match(paused.pausedUntil, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$/);
    const end = Date.parse(paused.pausedUntil);
    assert.ok(end >= Math.floor(before / 1000) * 1000 && end <= Date.now() + 3_000, paused.pausedUntil);
    assert.equal(await bonko.page.evaluate(() => document.body.textContent.includes('TIMER STANDBY')), true);

    await waitFor(async () => (await status(session)).paused === false, {
      what: 'the pause to end by itself',
      timeoutMs: 30_000,
    });
    assert.equal(await bonko.page.evaluate(() => localStorage.getItem('bonko_paused_until')), null);
  });

  test('--pause 30m is kept by the page, and --resume ends it', async () => {
    assert.equal((await run(session, ['--pause=30m'])).code, 0);
    const paused = await status(session);
    const left = Date.parse(paused.pausedUntil) - Date.now();
    assert.ok(left > 28 * 60_000 && left <= 30 * 60_000, paused.pausedUntil);
    assert.ok(await bonko.page.evaluate(() => localStorage.getItem('bonko_paused_until')));

    assert.equal((await run(session, ['--resume'])).code, 0);
    assert.equal((await status(session)).paused, false);
    // A resume while watching is done too.
    assert.equal((await run(session, ['--resume'])).code, 0);
  });

  test('bad arguments exit 2 with one line naming the accepted forms, and change nothing', async () => {
    const cases = [
      ['--pause', '0'],
      ['--pause', '-5m'],
      ['--pause', '99999h'],
      ['--pause', 'abc'],
      ['--pause'],
      ['--frobnicate'],
      ['--pause', '30m', '--quit'],
    ];
    for (const args of cases) {
      const result = await run(session, args);
      assert.equal(result.code, 2, `${args.join(' ')}\n${result.output}`);
      assert.equal(result.stdout, '');
      assert.match(result.stderr, new RegExp(`^bonko: [^\\n]*${ACCEPTED_FORMS.replaceAll('|', '\\|')}[^\\n]*\\n$`));
    }
    assert.equal(bonko.process.exitInfo, null, 'the running instance ended');
    assert.equal((await status(session)).paused, false);
  });

  test('a line on the channel that is not a command is refused and changes nothing', async () => {
    for (const bytes of ['pause-for 0\n', 'pause-for 999999999\n', 'quit now\n', 'x'.repeat(200)]) {
      const reply = await rawRequest(session, bytes);
      assert.ok(reply === '' || reply.startsWith('error '), `${JSON.stringify(bytes)} → ${JSON.stringify(reply)}`);
    }
    assert.equal(bonko.process.exitInfo, null);
    assert.equal((await status(session)).paused, false);
  });

  test('--help and --version print and leave the running one alone', async () => {
    const help = await run(session, ['--help']);
    assert.equal(help.code, 0);
    assert.match(help.stdout, /^Usage: bonko/);
    const version = await run(session, ['--version']);
    assert.equal(version.code, 0);
    assert.match(version.stdout, /^Bonko \d+\.\d+\.\d+\n$/);
    assert.equal(await isMainWindowViewable(session.display), false);
  });

  test('--show brings the window forward', async () => {
    assert.equal((await run(session, ['--show'])).code, 0);
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window to show' });
  });

  test('--quit ends it as the tray does, and a timed pause outlives the restart', async () => {
    assert.equal((await run(session, ['--pause', '2h'])).code, 0);
    const { pausedUntil } = await status(session);

    const result = await run(session, ['--quit']);
    assert.equal(result.code, 0, result.output);
    // The command returns once the program has let go of its instance, as it ends.
    assert.equal((await bonko.process.exited).code, 0, bonko.process.output());

    bonko = await session.launchBonko({ args: ['--minimized'] });
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    await waitFor(async () => (await status(session)).paused === true, { what: 'the stored pause to be reported' });
    assert.equal((await status(session)).pausedUntil, pausedUntil);
  });
});

describe('with no Bonko running', () => {
  let session;

  before(async () => {
    session = await startEnvironment({ trayHost: false });
  });

  after(async () => {
    await session?.stop();
  });

  test('a command exits 1 and starts nothing', async () => {
    for (const args of [['--status'], ['--quit'], ['--pause', '30m'], ['--show']]) {
      const result = await run(session, args);
      assert.equal(result.code, 1, `${args.join(' ')}\n${result.output}`);
      assert.equal(result.stdout, '');
      assert.match(result.stderr, /^bonko: Bonko is not running\n$/);
    }
    assert.equal(await isMainWindowViewable(session.display), false);
  });
});
