// The backend's durable store keeps what the page stores through the faults
// the engine's own storage does not survive: a hard end a second after a
// change, a full disk, a read-only folder, a damaged file. The store is
// `store.json` in the data folder beside the web profile: one line saying
// `bonko-store 1 <crc32> <length>`, then a JSON object of `bonko_` keys.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, dashboardTexts, leaveSettings, openSettings, waitForDashboard } from './page-session.mjs';

const isRoot = process.getuid?.() === 0;

/** The store's values as on disk, or null when the file is not a whole one. */
function readStore(dataHome) {
  const path = join(dataHome, 'bonko', 'store.json');
  if (!existsSync(path)) return null;
  const text = readFileSync(path, 'utf8');
  const newline = text.indexOf('\n');
  const header = /^bonko-store 1 ([0-9a-f]{8}) (\d+)$/.exec(text.slice(0, newline));
  const body = text.slice(newline + 1);
  if (!header || Number(header[2]) !== Buffer.byteLength(body)) return null;
  return JSON.parse(body);
}

/**
 * Whether the engine has written the page's start-up values into its own
 * storage: after that first write it waits about a minute before the next, and
 * what changes meanwhile is lost to a hard end unless the store has it.
 */
function engineHasWritten(dataHome) {
  const folder = join(dataHome, 'bonko', 'webengine', 'Local Storage', 'leveldb');
  if (!existsSync(folder)) return false;
  return readdirSync(folder).some((name) => readFileSync(join(folder, name)).includes('bonko_slaps'));
}

async function runStatus(session) {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  assert.equal(exit.code, 0, started.output());
  return JSON.parse(started.stdout);
}

const idleAlerts = async (page) =>
  Number(
    (await page.getByRole('button', { name: /^Idle Alerts: \d+$/ }).getAttribute('aria-label')).split(': ')[1],
  );
const theme = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));
const presetPressed = (page, label) =>
  page.getByRole('button', { name: label, exact: true }).getAttribute('aria-pressed');

async function startToDashboard(session, env = {}) {
  const bonko = await session.launchBonko({ env });
  await bonko.bridgeReady();
  await waitForDashboard(bonko.page);
  return bonko;
}

describe('a hard end', () => {
  let session;
  before(async () => {
    session = await startEnvironment();
  });
  after(async () => {
    await session?.stop();
  });

  // One run changes all four, so one restart checks them: the theme and the
  // threshold a few seconds before the end, the nag and the pause a second
  // before it, all inside the engine's wait between its first write and its
  // next, which would lose every one of them.
  test(
    'SIGKILL a second after a change keeps the threshold, the theme, a nag counted and a timed pause',
    { skip: builtInSoundsMissing, timeout: 240_000 },
    async () => {
      const dataHome = session.homeDirs.XDG_DATA_HOME;
      let bonko = await startToDashboard(session);
      let { page } = bonko;
      // A fresh profile: its first write is the one after start-up.
      await waitFor(() => engineHasWritten(dataHome), { timeoutMs: 60_000, what: "the engine's first write" });
      await openSettings(page);
      await page.getByRole('button', { name: 'Switch to light theme' }).click();
      // A sound that plays (a refused play counts no nag) and a 2 s threshold.
      await page.getByRole('button', { name: 'Select 🐐 Goat' }).click();
      const custom = page.getByLabel('Custom', { exact: true });
      await custom.press('Control+a');
      await custom.pressSequentially('2');
      await movePointer(session.display, 40, 40);
      await waitFor(async () => (await idleAlerts(page)) > 0, { timeoutMs: 60_000, what: 'a nag counted' });
      // No more nags: the threshold the restart must show.
      await page.getByRole('button', { name: '1m', exact: true }).click();
      await movePointer(session.display, 80, 80);
      const nags = await idleAlerts(page);
      await leaveSettings(page);
      await page.getByRole('button', { name: 'Pause for 30 minutes' }).click();
      await waitFor(() => dashboardTexts(page).then((texts) => texts.pauseButton === 'Resume Guard'), {
        what: 'the pause',
      });
      await page.waitForTimeout(1_000);
      // On disk before the page was told: nothing of this can still be on its way.
      const onDisk = readStore(dataHome);
      assert.equal((await bonko.stop('SIGKILL')).signal, 'SIGKILL');

      assert.equal(onDisk.bonko_theme, 'light');
      assert.equal(onDisk.bonko_idle_threshold, '60');
      assert.equal(onDisk.bonko_nags_total, String(nags));
      // The pause as the page keeps it: its end, alone or with when it began.
      const pause = JSON.parse(onDisk.bonko_paused_until);
      assert.ok(Number(pause.until ?? pause) > Date.now() + 25 * 60_000, JSON.stringify(onDisk));

      bonko = await startToDashboard(session);
      page = bonko.page;
      try {
        // All four at once, so a failure shows each one that was lost.
        const pauseButton = (await dashboardTexts(page)).pauseButton;
        const shownTheme = await theme(page);
        await openSettings(page);
        assert.deepEqual(
          {
            pause: pauseButton,
            theme: shownTheme,
            threshold1m: await presetPressed(page, '1m'),
            nags: await idleAlerts(page),
          },
          { pause: 'Resume Guard', theme: 'light', threshold1m: 'true', nags },
        );
      } finally {
        await bonko.stop();
      }
    },
  );

  test("the engine's storage lost: the store fills it again", async () => {
    const dataHome = session.homeDirs.XDG_DATA_HOME;
    const stored = readStore(dataHome);
    rmSync(join(dataHome, 'bonko', 'webengine', 'Local Storage'), { recursive: true, force: true });
    const bonko = await startToDashboard(session);
    try {
      assert.equal(await theme(bonko.page), stored.bonko_theme);
      const local = await bonko.page.evaluate(() => ({
        theme: localStorage.getItem('bonko_theme'),
        threshold: localStorage.getItem('bonko_idle_threshold'),
      }));
      assert.deepEqual(local, { theme: stored.bonko_theme, threshold: stored.bonko_idle_threshold });
    } finally {
      await bonko.stop();
    }
  });

  test('a damaged store: the last good generation is used, the damaged one kept aside, a line says so', async () => {
    const dataHome = session.homeDirs.XDG_DATA_HOME;
    const folder = join(dataHome, 'bonko');
    let bonko = await startToDashboard(session);
    let { page } = bonko;
    await openSettings(page);
    // Two writes: the generation with the dark theme becomes the previous one.
    await page.getByRole('button', { name: /^Switch to (dark|light) theme$/ }).click();
    const kept = await theme(page);
    await waitFor(() => readStore(dataHome)?.bonko_theme === kept, { what: 'the theme on disk' });
    await page.getByRole('button', { name: '5m', exact: true }).click();
    await waitFor(() => readStore(dataHome)?.bonko_idle_threshold === '300', { what: 'the threshold on disk' });
    assert.equal((await bonko.stop('SIGKILL')).signal, 'SIGKILL');

    // Eight bytes changed in the middle, as a bad sector or a stray write would.
    const good = readFileSync(join(folder, 'store.json'));
    const damaged = Buffer.from(good);
    for (let i = 0; i < 8; i += 1) damaged[Math.floor(good.length / 2) + i] ^= 0x5a;
    writeFileSync(join(folder, 'store.json'), damaged);
    rmSync(join(folder, 'store.json.damaged'), { force: true });

    bonko = await startToDashboard(session, { BONKO_DEBUG: '1' });
    page = bonko.page;
    try {
      assert.equal(await theme(page), kept, 'the previous generation');
      assert.deepEqual(readFileSync(join(folder, 'store.json.damaged')), damaged, 'the damaged copy, as found');
      assert.match(bonko.output(), /store\.json is damaged: kept as store\.json\.damaged\b/);
      assert.match(bonko.output(), /Starting from the previous generation store\.json\.1/);
      // Written again from the good generation, the damaged copy left alone.
      await openSettings(page);
      await page.getByRole('button', { name: '30s', exact: true }).click();
      await waitFor(() => readStore(dataHome)?.bonko_idle_threshold === '30', { what: 'a new write' });
      assert.equal(readStore(dataHome).bonko_theme, kept);
      assert.deepEqual(readFileSync(join(folder, 'store.json.damaged')), damaged);
    } finally {
      await bonko.stop();
    }
  });
});

// The data folder on a tmpfs of its own, mounted in the test's temp tree (root
// only, as in CI): filled to the last byte, then freed; then read-only.
describe('a full or read-only data folder', { skip: !isRoot && 'mounting a tmpfs needs root' }, () => {
  let session;
  let dataHome;
  let mounted = false;
  before(async () => {
    session = await startEnvironment();
    dataHome = join(session.root, 'small-data');
    mkdirSync(dataHome);
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=8m,mode=0755', 'tmpfs', dataHome]);
    mounted = true;
  });
  after(async () => {
    // Before the temp tree goes, which would stop at the mount point.
    if (mounted) execFileSync('umount', ['-l', dataHome]);
    await session?.stop();
  });

  /** Fills the file system to its last byte; answers the filler's path. */
  function fill() {
    const filler = join(dataHome, 'filler');
    const chunk = Buffer.alloc(64 * 1024, 1);
    let data = Buffer.alloc(0);
    for (let size = chunk.length; size >= 1; size = Math.floor(size / 2)) {
      for (;;) {
        try {
          writeFileSync(filler, Buffer.concat([data, chunk.subarray(0, size)]));
          data = Buffer.concat([data, chunk.subarray(0, size)]);
        } catch (error) {
          if (error.code !== 'ENOSPC') throw error;
          writeFileSync(filler, data);
          break;
        }
      }
    }
    return filler;
  }

  test('a full disk: the page goes on, the good copy stays, and once space is back every change is kept', async () => {
    const env = { XDG_DATA_HOME: dataHome };
    let bonko = await startToDashboard(session, env);
    let { page } = bonko;
    await openSettings(page);
    await page.getByRole('button', { name: '1m', exact: true }).click();
    await page.getByRole('button', { name: 'Switch to light theme' }).click();
    await waitFor(() => readStore(dataHome)?.bonko_theme === 'light', { what: 'the theme on disk' });
    const before = readFileSync(join(dataHome, 'bonko', 'store.json'));

    const filler = fill();
    await page.getByRole('button', { name: 'Switch to dark theme' }).click();
    await page.getByRole('button', { name: '30s', exact: true }).click();
    await waitFor(async () => (await runStatus(session)).storage === 'failing', { what: '--status saying so' });
    // The page goes on with what the user chose.
    assert.equal(await theme(page), 'dark');
    assert.equal(await presetPressed(page, '30s'), 'true');
    assert.deepEqual(readFileSync(join(dataHome, 'bonko', 'store.json')), before, 'the good copy, untouched');

    rmSync(filler);
    // The next change (or the page's next try) writes everything held meanwhile.
    await page.getByRole('switch', { name: 'Repeat Mode' }).click();
    await waitFor(() => readStore(dataHome)?.bonko_repeat === 'false', { what: 'the store written again' });
    assert.equal((await runStatus(session)).storage, 'ok');
    const written = readStore(dataHome);
    assert.equal(written.bonko_theme, 'dark');
    assert.equal(written.bonko_idle_threshold, '30');
    assert.equal((await bonko.stop('SIGKILL')).signal, 'SIGKILL');

    bonko = await startToDashboard(session, env);
    page = bonko.page;
    try {
      assert.equal(await theme(page), 'dark');
      await openSettings(page);
      assert.equal(await presetPressed(page, '30s'), 'true');
    } finally {
      await bonko.stop('SIGKILL');
    }
  });

  test('a read-only folder: the stored values are used, and never written over with defaults', async () => {
    const env = { XDG_DATA_HOME: dataHome };
    const before = readFileSync(join(dataHome, 'bonko', 'store.json'));
    execFileSync('mount', ['-o', 'remount,ro', dataHome]);
    try {
      const bonko = await startToDashboard(session, env);
      const { page } = bonko;
      try {
        assert.equal(await theme(page), 'dark');
        await openSettings(page);
        assert.equal(await presetPressed(page, '30s'), 'true');
        await page.getByRole('button', { name: 'Switch to light theme' }).click();
        await waitFor(async () => (await runStatus(session)).storage === 'failing', { what: '--status saying so' });
        assert.equal(await theme(page), 'light');
      } finally {
        await bonko.stop('SIGKILL');
      }
      assert.deepEqual(readFileSync(join(dataHome, 'bonko', 'store.json')), before);
    } finally {
      execFileSync('mount', ['-o', 'remount,rw', dataHome]);
    }
  });
});
