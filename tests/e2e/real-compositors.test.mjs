// The program on the compositors people run, not on a stand-in: GNOME's mutter
// and KDE's kwin_wayland, each headless with a virtual output, in a session with
// no X server at all. The program is a Wayland client of the compositor, and its
// idle time can only come from what that compositor offers (mutter: its idle
// monitor on the session bus; kwin: its idle notification), since no screen
// saver service runs. Input goes in as a user's would reach the compositor:
// mutter's remote desktop API, KWin's fake-input protocol.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { busNameHasOwner } from './harness/dbus-session.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { startKwin } from './harness/kwin.mjs';
import { startMutter } from './harness/mutter.mjs';
import { startSinkListener } from './harness/sink-listener.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { builtInSoundsMissing, chooseIdlePreset, waitForDashboard } from './page-session.mjs';
import { idleSeconds, nagsSince, waitForIdleAtLeast } from './presence-nags.mjs';

const THRESHOLD_S = 10;

const compositors = [
  { title: "GNOME's mutter", start: startMutter },
  { title: "KDE's kwin_wayland", start: startKwin },
];

const gestures = [
  { what: 'pointer motion', send: (compositor) => compositor.input.pointerMotion() },
  { what: 'a key pressed and let go', send: (compositor) => compositor.input.key() },
];

/** An idle reading with the monotonic times just before and just after it was asked for. */
async function bracketedIdleSeconds(bonko) {
  const askedAt = performance.now();
  const seconds = await idleSeconds(bonko);
  return { seconds, askedAt, answeredAt: performance.now() };
}

/** Fails with the readings so far once `deadline` (performance.now()) has passed. */
function checkDeadline(deadline, what, readings) {
  assert.ok(performance.now() < deadline, `timed out waiting for ${what} (readings ${readings.join(', ')} s)`);
}

/**
 * Sends the input and waits for readings that only a reset at that input
 * explains: no more idle seconds than have passed since it was sent (before it,
 * the idle time was already more than that). Two in a row, as a lone 0 can also
 * come before the program's first answer from the compositor. Answers the first
 * of them.
 */
async function expectResetBy(bonko, send, what) {
  const sentAt = performance.now();
  await send();
  const deadline = performance.now() + 30_000;
  const readings = [];
  let streak = [];
  while (streak.length < 2) {
    checkDeadline(deadline, `the idle time to start again from ${what}`, readings);
    const reading = await bracketedIdleSeconds(bonko);
    readings.push(reading.seconds);
    streak = reading.seconds <= (reading.answeredAt - sentAt) / 1000 ? [...streak, reading] : [];
    await sleep(100);
  }
  return streak[0].seconds;
}

/**
 * Reads on until the idle time has grown by `bySeconds`, failing if it ever goes
 * back, and checks the growth against the clock: each reading stands for some
 * moment between its question and its answer, and whole seconds may hide up to
 * one more, so the growth must fit the time that can have passed between the
 * two. A busy machine only widens that window. Readings of 0 are passed over:
 * with no input they can only come before the program's first answer from the
 * compositor (expectResetBy checks where a real 0 comes from).
 */
async function expectIdleFollowsClock(bonko, { bySeconds }) {
  const what = `the idle time to count on by ${bySeconds} s`;
  const deadline = performance.now() + 30_000;
  const readings = [];
  let first = null;
  let previous = null;
  for (;;) {
    checkDeadline(deadline, what, readings);
    const reading = await bracketedIdleSeconds(bonko);
    readings.push(reading.seconds);
    if (reading.seconds > 0) {
      assert.ok(
        !previous || reading.seconds >= previous.seconds,
        `the idle time went back (readings ${readings.join(', ')} s)`,
      );
      first ??= reading;
      previous = reading;
      if (reading.seconds >= first.seconds + bySeconds) break;
    }
    await sleep(250);
  }
  const grown = previous.seconds - first.seconds;
  const atLeast = (previous.askedAt - first.answeredAt) / 1000;
  const atMost = (previous.answeredAt - first.askedAt) / 1000;
  assert.ok(
    grown > atLeast - 1 && grown < atMost + 1,
    `the idle time grew ${grown} s while ${atLeast.toFixed(2)} to ${atMost.toFixed(2)} s passed`,
  );
  return previous.seconds;
}

for (const { title, start } of compositors) {
  describe(`under ${title} with no X server`, () => {
    let session;
    let compositor;
    let bonko;

    before(async () => {
      session = await startEnvironment({ xServer: false });
      compositor = await start(session.root, {
        runtimeDir: session.env.XDG_RUNTIME_DIR,
        busAddress: session.bus.address,
        systemBusAddress: session.systemBus.address,
      });
      bonko = await session.launchBonko({ env: { WAYLAND_DISPLAY: compositor.socketName } });
    });

    after(async () => {
      await bonko?.stop();
      await compositor?.stop();
      await session?.stop();
    });

    test('the program starts as a Wayland client and its page loads', async () => {
      assert.equal(session.display, null);
      assert.equal(session.env.DISPLAY, undefined);
      assert.equal(await busNameHasOwner(session.bus.address, 'org.freedesktop.ScreenSaver'), false);
      // Qt's Wayland platform gives up at start-up without a compositor, and
      // there is no X server to fall back on: a page that loads in a shown
      // window is a window on this compositor.
      await bonko.bridgeReady({ timeoutMs: 60_000 });
      await waitForDashboard(bonko.page);
      await bonko.page.waitForFunction(() => document.visibilityState === 'visible', null, {
        polling: 100,
        timeout: 30_000,
      });
      // Nobody has touched the compositor since it started: once it answers,
      // that is a while.
      await waitForIdleAtLeast(bonko, 1, { what: "the compositor's idle time" });
      assert.equal(bonko.process.exitInfo, null, `the program exited\n${bonko.output()}`);
    });

    test('get_idle_time counts on with the clock, and input resets it', async (t) => {
      for (const { what, send } of gestures) {
        await t.test(what, async () => {
          const grown = await expectIdleFollowsClock(bonko, { bySeconds: 3 });
          const after = await expectResetBy(bonko, () => send(compositor), what);
          assert.ok(after < grown, `${after} s after ${what}, ${grown} s before it`);
        });
      }
    });

    const nagTitle = `with a ${THRESHOLD_S} s threshold, a nag plays ${THRESHOLD_S} s after the last input`;
    test(nagTitle, { skip: builtInSoundsMissing }, async (t) => {
      const spy = await installBridgeSpy(bonko.page);
      const sink = startSinkListener(session);
      t.after(() => sink.stop());
      await sink.quiet();

      // Long enough idle that only the input explains the reset below.
      await waitForIdleAtLeast(bonko, 2);
      const inputAt = Date.now();
      const inputAtMonotonic = performance.now();
      await expectResetBy(bonko, () => compositor.input.pointerMotion(), 'the input');
      // Set as a user would, in the settings view; the clicks go to the page
      // through the debugging port, past the compositor, so they are no input.
      await chooseIdlePreset(bonko.page, `${THRESHOLD_S}s`);

      await waitFor(() => sink.heardSomething(), { timeoutMs: 60_000, intervalMs: 100, what: 'a nag at the sound sink' });
      const soundAfterMs = (await sink.soundStart()) - inputAtMonotonic;
      const [nag] = await nagsSince(spy, inputAt);
      assert.ok(nag, 'sound came out with no nag asked for');
      const nagAfterMs = nag.at - inputAt;
      t.diagnostic(`nag asked for ${nagAfterMs} ms and heard ${Math.round(soundAfterMs)} ms after the input`);
      // Both measured from just before the input was sent: the input itself,
      // and so the start of the idle period, came later still.
      assert.ok(nagAfterMs >= THRESHOLD_S * 1000, `the nag was asked for ${nagAfterMs} ms after the input`);
      assert.ok(
        soundAfterMs >= nagAfterMs - 250,
        `sound at the sink ${Math.round(soundAfterMs)} ms after the input, before the nag (${nagAfterMs} ms)`,
      );
    });
  });
}
