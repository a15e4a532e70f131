// The desktop's D-Bus services telling the program the user is there though
// not typing: idle inhibitors (GNOME's session manager, logind, KDE's power
// management), a locked or inactive session (logind, the screen savers) and a
// wake from sleep (logind). Doubles of them sit on the private session bus and on
// a private bus in the system bus's place; one program, one environment.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { GNOME_INHIBIT_IDLE, startPresenceServices } from './harness/presence-services.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { waitFor } from './harness/wait.mjs';
import {
  assertNoNag,
  expectIdleHeld,
  expectNagOneThresholdAfter,
  setPresenceSwitches,
  startNaggingDashboard,
  waitForIdleAtLeast,
  waitForIdleAtMost,
} from './presence-nags.mjs';
import { builtInSoundsMissing } from './page-session.mjs';

const uid = process.getuid();

let session;
let services;
let bonko;
let spy;

before(async () => {
  session = await startEnvironment();
  // Up before the program, as the desktop's services are at login.
  services = await startPresenceServices({
    sessionBusAddress: session.bus.address,
    systemBusAddress: session.systemBus.address,
  });
  ({ bonko, spy } = await startNaggingDashboard(session));
});

after(async () => {
  await bonko?.stop();
  services?.stop();
  await session?.stop();
});

// Waits for the idle time to count from `releasedAt` again: a reading of a few
// seconds that is no more than the time since the release (the last input was
// long before, so a clock that kept the old period would read far more).
async function expectCountingFrom(releasedAt, what) {
  const idle = await waitForIdleAtLeast(bonko, 2, { what: `the idle time to count again after ${what}` });
  const sinceRelease = (Date.now() - releasedAt) / 1000;
  assert.ok(idle <= sinceRelease + 1, `${idle} s idle only ${sinceRelease} s after ${what}: not counted from there`);
  return idle;
}

test(
  "GNOME's idle inhibitor keeps the 10 s nag away; the nag comes one threshold after it ends",
  { skip: builtInSoundsMissing, timeout: 180_000 },
  async (t) => {
    await movePointer(session.display, 40, 40);
    // Some idle time first, so that the hold is seen taking it back to 0; well
    // short of the threshold, so no nag is on its way.
    await waitForIdleAtLeast(bonko, 2);
    await services.setGnomeInhibitedFlags(GNOME_INHIBIT_IDLE);
    await waitForIdleAtMost(bonko, 0, { what: 'the inhibitor to hold the idle time at 0' });
    const heldFrom = Date.now();
    // Long enough that the last input is past the threshold.
    await expectIdleHeld(bonko, { forMs: 12_000, what: 'while the session manager was inhibited' });
    await assertNoNag(spy, heldFrom, 'while an idle inhibitor was held');

    const releasedAt = Date.now();
    await services.setGnomeInhibitedFlags(0);
    const afterMs = await expectNagOneThresholdAfter(spy, releasedAt);
    t.diagnostic(`nag ${afterMs} ms after the inhibitor ended`);
  },
);

// Each holds the idle time at 0 while it lasts; at its end the idle period
// starts over from there.
const HOLDS = [
  {
    name: 'a logind idle inhibitor of the user',
    hold: () => services.setLogindInhibitors([{ what: 'sleep:idle', mode: 'block', uid }]),
    release: () => services.setLogindInhibitors([{ what: 'sleep', mode: 'delay', uid }]),
  },
  {
    name: "KDE's power management inhibition",
    hold: () => services.setKdeInhibited(true),
    release: () => services.setKdeInhibited(false),
  },
  {
    name: 'the logind session locked',
    hold: () => services.setSession({ lockedHint: true }),
    release: () => services.setSession({ lockedHint: false }),
  },
  {
    name: 'the logind session inactive (another session on the seat)',
    hold: () => services.setSession({ active: false }),
    release: () => services.setSession({ active: true }),
  },
  {
    name: 'the freedesktop screen saver active',
    hold: () => services.setScreenSaverActive('freedesktop', true),
    release: () => services.setScreenSaverActive('freedesktop', false),
  },
  {
    name: "GNOME's screen saver active",
    hold: () => services.setScreenSaverActive('gnome', true),
    release: () => services.setScreenSaverActive('gnome', false),
  },
];

for (const { name, hold, release } of HOLDS) {
  test(`${name} holds the idle time at 0; it counts again from its end`, { timeout: 120_000 }, async () => {
    await waitForIdleAtLeast(bonko, 3);
    await hold();
    await waitForIdleAtMost(bonko, 0, { what: `${name} to hold the idle time at 0` });
    await expectIdleHeld(bonko, { forMs: 3_000, what: `while ${name}` });
    const releasedAt = Date.now();
    await release();
    await expectCountingFrom(releasedAt, `the end of ${name}`);
  });
}

test('waking from sleep starts the idle period over; going to sleep does not', { timeout: 120_000 }, async () => {
  const before = await waitForIdleAtLeast(bonko, 3);
  await services.prepareForSleep(true);
  await waitForIdleAtLeast(bonko, before + 1, { what: 'the idle time to go on counting as the machine goes to sleep' });
  const wokeAt = Date.now();
  await services.prepareForSleep(false);
  await waitForIdleAtMost(bonko, 0, { what: 'the wake to start the idle period over' });
  await expectCountingFrom(wokeAt, 'the wake');
});

test(
  'with the presentations switch off inhibitors count for nothing and are not asked; a lock still holds',
  { timeout: 180_000 },
  async (t) => {
    // Released on a failure too, so that the tests after this one start unheld.
    t.after(async () => {
      await services.setGnomeInhibitedFlags(0);
      await services.setLogindInhibitors([]);
      await services.setKdeInhibited(false);
      await setPresenceSwitches(bonko, { quietDuringPresentations: true });
    });
    await setPresenceSwitches(bonko, { quietDuringPresentations: false });
    await services.setGnomeInhibitedFlags(GNOME_INHIBIT_IDLE);
    await services.setLogindInhibitors([{ what: 'idle', mode: 'block', uid }]);
    await services.setKdeInhibited(true);

    // Questions sent before the switch went off have long arrived by the time
    // the idle time has grown past them.
    const grown = await waitForIdleAtLeast(bonko, 3, { what: 'the idle time to count through the inhibitors' });
    const askedBefore = services.calls();
    await waitForIdleAtLeast(bonko, grown + 3, { what: 'the idle time to go on counting through the inhibitors' });
    const askedAfter = services.calls();
    assert.equal(askedAfter.IsInhibited, askedBefore.IsInhibited, 'the session manager was asked with the switch off');
    assert.equal(askedAfter.ListInhibitors, askedBefore.ListInhibitors, 'logind was asked with the switch off');

    await services.setSession({ lockedHint: true });
    await waitForIdleAtMost(bonko, 0, { what: 'the lock to hold the idle time at 0 with the switch off' });
    const unlockedAt = Date.now();
    await services.setSession({ lockedHint: false });
    await expectCountingFrom(unlockedAt, 'the unlock');

    // Back on, the inhibitors still held count again.
    await setPresenceSwitches(bonko, { quietDuringPresentations: true });
    // KDE's flag is announced and holds at once; the session manager's question
    // may still be on its way then.
    await waitForIdleAtMost(bonko, 0, { what: 'the inhibitors to hold the idle time once the switch is on' });
    await waitFor(() => services.calls().IsInhibited > askedAfter.IsInhibited, {
      what: 'the session manager to be asked again',
    });
    const releasedAt = Date.now();
    await services.setGnomeInhibitedFlags(0);
    await services.setLogindInhibitors([]);
    await services.setKdeInhibited(false);
    await expectCountingFrom(releasedAt, 'the end of the inhibitors');
  },
);

test('services that announce their changes are read once, not polled; the session is looked up by "auto"', async () => {
  // Every test above has run by now, a minute or more of polls.
  const calls = services.calls();
  assert.equal(calls.HasInhibit, 1, `HasInhibit asked ${calls.HasInhibit} times`);
  assert.equal(calls['org.freedesktop.ScreenSaver.GetActive'], 1);
  assert.equal(calls['org.gnome.ScreenSaver.GetActive'], 1);
  assert.deepEqual(services.sessionLookups(), ['GetSession auto']);
});

test('a service that quits leaves nothing held; one that comes back is heard again', { timeout: 180_000 }, async () => {
  const cases = [
    {
      name: 'org.freedesktop.ScreenSaver',
      hold: () => services.setScreenSaverActive('freedesktop', true),
      release: () => services.setScreenSaverActive('freedesktop', false),
    },
    {
      name: 'org.freedesktop.login1',
      hold: () => services.setSession({ lockedHint: true }),
      release: () => services.setSession({ lockedHint: false }),
    },
    {
      name: 'org.gnome.SessionManager',
      hold: () => services.setGnomeInhibitedFlags(GNOME_INHIBIT_IDLE),
      release: () => services.setGnomeInhibitedFlags(0),
    },
  ];
  for (const { name, hold, release } of cases) {
    await waitForIdleAtLeast(bonko, 3);
    await hold();
    await waitForIdleAtMost(bonko, 0, { what: `${name} to hold the idle time at 0` });
    const quitAt = Date.now();
    await services.releaseName(name);
    await expectCountingFrom(quitAt, `${name} quit`);
    // Still in the same state when it comes back: it is asked, and holds again.
    await services.ownName(name);
    await waitForIdleAtMost(bonko, 0, { what: `${name} to hold the idle time at 0 once back` });
    const releasedAt = Date.now();
    await release();
    await expectCountingFrom(releasedAt, `the end of the hold by ${name}`);
  }
});

// A bus that dies and stays away can tell nothing more: a screen saver it last
// said was active must not hold the idle time until it comes back.
test('a session bus gone while its screen saver is active holds nothing, said once in the log', async () => {
  await waitForIdleAtLeast(bonko, 3);
  await services.setScreenSaverActive('freedesktop', true);
  await waitForIdleAtMost(bonko, 0, { what: 'the screen saver to hold the idle time at 0' });
  const goneAt = Date.now();
  await session.bus.crash();
  await expectCountingFrom(goneAt, 'the session bus went away');
  const log = readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');
  assert.equal((log.match(/session bus is gone while its services kept Bonko quiet/g) ?? []).length, 1, log);
  services.stop();
  await session.bus.startAgain();
  services = await startPresenceServices({
    sessionBusAddress: session.bus.address,
    systemBusAddress: session.systemBus.address,
  });
});

// Last: it takes the session bus away. Qt's own connection would be dead for
// good, and what the old bus's services said would hold for ever.
test('after the session bus restarts, its services are heard on the new one', async () => {
  await waitForIdleAtLeast(bonko, 3);
  await services.setScreenSaverActive('freedesktop', true);
  await waitForIdleAtMost(bonko, 0, { what: 'the screen saver to hold the idle time at 0' });
  const restartedAt = Date.now();
  await session.bus.restart();
  // The old bus's word is forgotten with it.
  await expectCountingFrom(restartedAt, 'the session bus restarted');
  services.stop();
  services = await startPresenceServices({
    sessionBusAddress: session.bus.address,
    systemBusAddress: session.systemBus.address,
  });
  await services.setScreenSaverActive('freedesktop', true);
  await waitForIdleAtMost(bonko, 0, { what: 'the screen saver on the new bus to hold the idle time at 0' });
  const releasedAt = Date.now();
  await services.setScreenSaverActive('freedesktop', false);
  await expectCountingFrom(releasedAt, 'the end of the hold on the new bus');
});
