// The desktop's Do Not Disturb keeps the nags away while it lasts, and the idle
// time counts on through it, so a user still away when it ends is nagged at
// once. Each desktop's switch through a double of its own: KDE's notification
// server (`Inhibited`) and XFCE's xfconf on the private session bus, GNOME's
// banners in GSettings' key-file store in the private HOME. One program, one
// environment.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readlinkSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { serveNotifications } from './harness/notification-service.mjs';
import { descendantsOf } from './harness/proc-tree.mjs';
import { runCommand } from './harness/run-command.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { serveXfconf } from './harness/xfconf-service.mjs';
import { builtInSoundsMissing, chooseIdlePreset, startDashboard, waitForDashboardTexts } from './page-session.mjs';
import { assertNoNag, nagsSince, THRESHOLD_S } from './presence-nags.mjs';

let session;
let notifications;
let xfconf;
let bonko;
let spy;

const gsettingsEnv = () => ({ ...process.env, GSETTINGS_BACKEND: 'keyfile', XDG_CONFIG_HOME: session.homeDirs.XDG_CONFIG_HOME });
const logText = () => readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');

before(async () => {
  session = await startEnvironment();
  notifications = await serveNotifications(session.bus.address);
  xfconf = await serveXfconf(session.bus.address);
  const keyfile = join(session.homeDirs.XDG_CONFIG_HOME, 'glib-2.0', 'settings', 'keyfile');
  mkdirSync(join(keyfile, '..'), { recursive: true });
  writeFileSync(keyfile, '[org/gnome/desktop/notifications]\nshow-banners=true\n');
  bonko = await startDashboard(session, { env: { GSETTINGS_BACKEND: 'keyfile' } });
  await chooseIdlePreset(bonko.page, `${THRESHOLD_S}s`);
  spy = await installBridgeSpy(bonko.page);
});

after(async () => {
  await bonko?.stop();
  await notifications?.stop();
  await xfconf?.stop();
  await session?.stop();
});

async function reading() {
  const result = await bonko.invoke('get_idle_time', {});
  assert.equal(result.ok, true, `get_idle_time was rejected: ${result.error}`);
  return result.value;
}

async function waitForQuiet(word, what) {
  let last = null;
  try {
    return await waitFor(
      async () => {
        last = await reading();
        return last.quiet === word ? last : null;
      },
      { intervalMs: 100, what },
    );
  } catch (error) {
    throw new Error(`${error.message} (last reading ${JSON.stringify(last)})`, { cause: error });
  }
}

async function status() {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  assert.equal(exit.code, 0, started.output());
  return JSON.parse(started.stdout);
}

// The program's GSettings monitor hears the key-file store once it watches its
// folder (an inotify descriptor): a change written before could go unheard.
async function waitForGsettingsMonitor() {
  await waitFor(
    () =>
      descendantsOf(bonko.pid)
        .filter((process) => process.comm === 'gsettings')
        .some(({ pid }) => {
          try {
            return readdirSync(`/proc/${pid}/fd`).some((fd) => readlinkSync(`/proc/${pid}/fd/${fd}`) === 'anon_inode:inotify');
          } catch {
            return false;
          }
        }),
    { what: "the program's gsettings monitor to watch the store" },
  );
}

async function setBanners(on) {
  const result = await runCommand('gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', String(on)], { env: gsettingsEnv() });
  assert.equal(result.code, 0, result.stderr);
}

test(
  "KDE's Do Not Disturb holds the nag past the threshold; when it ends the nag comes at once",
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async (t) => {
    await movePointer(session.display, 30, 30);
    await notifications.setInhibited(true);
    t.after(() => notifications.setInhibited(false));
    const held = await waitForQuiet('dnd', 'the reading to say Do Not Disturb');
    assert.equal(held.nagsHeld, true);
    const heldFrom = Date.now();
    // The idle time counts on through it, past the threshold.
    const past = await waitFor(
      async () => {
        const now = await reading();
        assert.equal(now.quiet, 'dnd', 'Do Not Disturb ended by itself');
        return now.idleSeconds >= THRESHOLD_S + 2 ? now : null;
      },
      { intervalMs: 250, what: 'the idle time to pass the threshold in Do Not Disturb' },
    );
    assert.ok(past.idleSeconds >= THRESHOLD_S + 2);
    await assertNoNag(spy, heldFrom, 'in Do Not Disturb');
    assert.equal((await status()).quiet, 'dnd', '--status');
    const shown = await waitForDashboardTexts(bonko.page, (texts) => texts.quiet !== null, { what: 'the reason on the dashboard' });
    assert.equal(shown.quiet, 'Quiet: Do Not Disturb');

    const releasedAt = Date.now();
    await notifications.setInhibited(false);
    const [nag] = await waitFor(async () => {
      const nags = await nagsSince(spy, releasedAt);
      return nags.length ? nags : null;
    }, { intervalMs: 100, what: 'a nag once Do Not Disturb ended' });
    const afterMs = nag.at - releasedAt;
    t.diagnostic(`nag ${afterMs} ms after Do Not Disturb ended`);
    // Nothing was reset: not a whole threshold later.
    assert.ok(afterMs < THRESHOLD_S * 1000, `the nag came ${afterMs} ms after Do Not Disturb ended`);
    assert.equal((await reading()).quiet, null);
    await waitForDashboardTexts(bonko.page, (texts) => texts.quiet === null, { what: 'the reason to leave the dashboard' });
  },
);

const DESKTOPS = [
  {
    name: "XFCE's do-not-disturb",
    on: () => xfconf.setBoolean('xfce4-notifyd', '/do-not-disturb', true),
    off: () => xfconf.setBoolean('xfce4-notifyd', '/do-not-disturb', false),
  },
  {
    name: "XFCE's do-not-disturb, reset",
    on: () => xfconf.setBoolean('xfce4-notifyd', '/do-not-disturb', true),
    off: () => xfconf.reset('xfce4-notifyd', '/do-not-disturb'),
  },
  {
    name: "GNOME's banners",
    on: async () => {
      await waitForGsettingsMonitor();
      await setBanners(false);
    },
    off: () => setBanners(true),
  },
];

let pointerX = 40;
for (const { name, on, off } of DESKTOPS) {
  test(`${name} is followed both ways`, { timeout: 60_000 }, async (t) => {
    // Well short of the threshold: no nag is on its way.
    pointerX += 10;
    await movePointer(session.display, pointerX, 40);
    const from = Date.now();
    await on();
    t.after(off);
    const held = await waitForQuiet('dnd', `${name} to say Do Not Disturb`);
    assert.equal(held.nagsHeld, true);
    await off();
    const free = await waitForQuiet(null, `${name} to end Do Not Disturb`);
    assert.equal(free.nagsHeld, false);
    await assertNoNag(spy, from, `while following ${name}`);
  });
}

// As a quiet page sends it (detectors off); the page sends its own again
// whenever one of its settings changes.
async function setQuietInDoNotDisturb(on) {
  const result = await bonko.invoke('set_feature_config', {
    micEnabled: false,
    micSensitivity: 0.5,
    usbEnabled: false,
    sounds: [],
    quietInDoNotDisturb: on,
  });
  assert.equal(result.ok, true, `set_feature_config was rejected: ${result.error}`);
}

test('with "Quiet in Do Not Disturb" off the desktop\'s Do Not Disturb holds nothing', { timeout: 60_000 }, async (t) => {
  await movePointer(session.display, 100, 200);
  await notifications.setInhibited(true);
  t.after(() => notifications.setInhibited(false));
  await waitForQuiet('dnd', 'the reading to say Do Not Disturb');
  await setQuietInDoNotDisturb(false);
  t.after(() => setQuietInDoNotDisturb(true));
  const free = await reading();
  assert.equal(free.quiet, null);
  assert.equal(free.nagsHeld, false);
  assert.equal((await status()).quiet, null, '--status');
  await setQuietInDoNotDisturb(true);
  assert.equal((await reading()).quiet, 'dnd');
});

test('a notification server that leaves in Do Not Disturb leaves it off, said once in the log', { timeout: 60_000 }, async () => {
  await movePointer(session.display, 200, 200);
  await notifications.setInhibited(true);
  await waitForQuiet('dnd', 'the reading to say Do Not Disturb');
  await notifications.stop();
  await waitForQuiet(null, 'Do Not Disturb to end with its service');
  assert.equal((await status()).quiet, null, '--status');
  const lines = logText().match(/left the session bus while in Do Not Disturb/g) ?? [];
  assert.equal(lines.length, 1, logText());
});

// A bus that dies and stays away can tell nothing more: the Do Not Disturb it
// last carried ends with it, or the nags would stay held until it came back.
test('a session bus gone while in Do Not Disturb leaves it off, said once in the log', { timeout: 60_000 }, async () => {
  await movePointer(session.display, 250, 250);
  notifications = await serveNotifications(session.bus.address, { inhibited: true });
  await waitForQuiet('dnd', 'the reading to say Do Not Disturb');
  const from = Date.now();
  await session.bus.crash();
  await waitForQuiet(null, 'Do Not Disturb to end with the bus');
  await waitFor(async () => (await nagsSince(spy, from)).length > 0, { what: 'a nag with the bus gone' });
  const lines = logText().match(/session bus is gone while in Do Not Disturb/g) ?? [];
  assert.equal(lines.length, 1, logText());
  await session.bus.startAgain();
});

// Last: it takes the session bus away. What the old bus's services said is
// forgotten with it, and the new bus's are heard.
test('after the session bus restarts, a notification server on the new one is heard', { timeout: 60_000 }, async () => {
  await movePointer(session.display, 300, 300);
  await session.bus.restart();
  notifications = await serveNotifications(session.bus.address, { inhibited: true });
  await waitForQuiet('dnd', 'the notification server on the new bus to say Do Not Disturb');
  await notifications.setInhibited(false);
  await waitForQuiet(null, 'Do Not Disturb to end on the new bus');
});
