// The idle time in a Wayland session. The compositor's idle notification comes
// first, so input the X server sees (only what is aimed at X clients, under
// XWayland) does not reset it. Without one, the screen saver service's answer is
// read in its server's unit (KDE's screen locker answers in milliseconds, others
// in seconds), and a service that refuses is passed over for the next source.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { serveScreenSaver } from './harness/idle-services.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { startWaylandCompositor } from './harness/wayland-compositor.mjs';
import { movePointer } from './harness/x11-windows.mjs';

let session;
let compositor;
let environmentStartedAt;
const screenSavers = [];

before(async () => {
  session = await startEnvironment();
  environmentStartedAt = Date.now();
  compositor = await startWaylandCompositor(session.root, { runtimeDir: session.env.XDG_RUNTIME_DIR });
});

after(async () => {
  for (const screenSaver of screenSavers) await screenSaver.stop();
  await session?.stop();
  await compositor?.stop();
});

async function idleSeconds(bonko) {
  const result = await bonko.invoke('get_idle_time', {});
  assert.equal(result.ok, true, `get_idle_time was rejected: ${result.error}`);
  return result.value.idleSeconds;
}

// The service is asked without waiting, and its last answer counted on by the
// clock until the next is in: the stand-ins' fixed 42 s reads as 42 s, or a
// little more between answers (a second or two on a busy machine).
const about42 = (seconds) => seconds >= 42 && seconds < 47;

/** Reads until `accept` takes a reading; `before` runs ahead of each. */
function idleSecondsReach(bonko, accept, what, before = async () => {}) {
  return waitFor(
    async () => {
      await before();
      const seconds = await idleSeconds(bonko);
      return accept(seconds) ? { seconds } : null;
    },
    { timeoutMs: 30_000, intervalMs: 250, what },
  ).then(({ seconds }) => seconds);
}

test("the compositor's idle notification is the idle time, and X11 input does not reset it", async (t) => {
  const bonko = await session.launchBonko({
    env: { XDG_SESSION_TYPE: 'wayland', WAYLAND_DISPLAY: compositor.socketName },
  });
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  await idleSeconds(bonko);
  await compositor.waitForNotifications(1);
  assert.match(compositor.output(), /^notification 1000$/m, 'a one-second notification');

  // Nobody has touched the X server since it started, so its count is past 5 s
  // by now; the compositor has not said idle, so the user is present.
  await waitFor(() => Date.now() - environmentStartedAt > 5_000, { what: 'the X server to have been idle a while' });
  assert.equal(await idleSeconds(bonko), 0, 'present while the compositor has not said idle');

  assert.ok((await compositor.userIdle()) >= 1, 'the program holds a notification');
  const grown = await idleSecondsReach(bonko, (seconds) => seconds >= 3, 'the idle time to grow after "idled"');

  // Input to an X client is not input the compositor saw: it counts on.
  await movePointer(session.display, 40, 30);
  const afterPointer = await idleSeconds(bonko);
  assert.ok(afterPointer >= grown, `X11 input reset the idle time (${grown} s -> ${afterPointer} s)`);

  await compositor.userActive();
  await idleSecondsReach(bonko, (seconds) => seconds <= 1, 'the idle time to drop after "resumed"');

  // The compositor goes away: the next source (here the X server) answers, and
  // counts from the last X11 input instead of staying at the notification's 0.
  await compositor.stop();
  await idleSecondsReach(bonko, (seconds) => seconds >= 2, 'the X server to answer once the compositor is gone');
  await movePointer(session.display, 60, 50);
  assert.ok((await idleSeconds(bonko)) <= 1, 'X11 input counts once the compositor is gone');
});

test('the screen saver service: milliseconds from KDE, seconds from others, a refusal passes on', async (t) => {
  const busAddress = session.bus.address;
  // No WAYLAND_DISPLAY: the compositor is not found (its socket has another
  // name), and Mutter's name has no owner here.
  const kde = await serveScreenSaver(busAddress, { value: 42_000, kdeName: true });
  screenSavers.push(kde);
  const bonko = await session.launchBonko({ env: { XDG_SESSION_TYPE: 'wayland' } });
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  assert.ok(about42(await idleSecondsReach(bonko, (seconds) => seconds > 0, 'an answer')), "KDE's answer is in milliseconds");

  // Another desktop's service takes over the name (waiting in its queue). One
  // question at a time: once it is asked a second time, its first answer is in.
  const plain = await serveScreenSaver(busAddress, { value: 42 });
  screenSavers.push(plain);
  await kde.stop();
  await plain.serving();
  await waitFor(async () => (await idleSeconds(bonko), plain.calls() >= 2), { what: 'the new service to be asked twice' });
  assert.ok(about42(await idleSeconds(bonko)), "another server's answer is in seconds");

  // One that refuses, as newer Plasma does on Wayland: the X server answers,
  // so right after X11 input the idle time is about 0.
  const refusing = await serveScreenSaver(busAddress, { refuse: true });
  screenSavers.push(refusing);
  await plain.stop();
  await refusing.serving();
  let x = 120;
  const fromX11 = await idleSecondsReach(
    bonko,
    (seconds) => seconds <= 1,
    'the X server to answer once the service refuses',
    async () => movePointer(session.display, (x += 1), 90),
  );
  assert.ok(fromX11 <= 1);
  assert.ok(refusing.calls() >= 1, 'the refusing service was asked');
});

test('a screen saver service that answers after half a second is counted on, never read as input', async (t) => {
  for (const screenSaver of screenSavers) await screenSaver.stop();
  const slow = await serveScreenSaver(session.bus.address, { value: 42, delayMs: 500 });
  screenSavers.push(slow);
  await slow.serving();
  const bonko = await session.launchBonko({ env: { XDG_SESSION_TYPE: 'wayland' } });
  t.after(() => bonko.stop());
  await bonko.bridgeReady();
  await idleSecondsReach(bonko, (seconds) => seconds > 0, 'the first answer');

  // Read for a few seconds, about half of the time with a question out. Were a
  // slow answer taken for none, the X server would answer instead, with the
  // few seconds since the last pointer motion.
  const callsBefore = slow.calls();
  const readings = [];
  const until = Date.now() + 5_000;
  while (Date.now() < until) {
    readings.push(await idleSeconds(bonko));
    await sleep(50);
  }
  assert.ok(
    readings.every(about42),
    `a slow answer read as something else: ${readings.join(', ')} s`,
  );
  assert.ok(slow.calls() - callsBefore >= 3, `asked ${slow.calls() - callsBefore} times in 5 s`);
});
