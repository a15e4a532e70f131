// The idle time in a Wayland session. The compositor's idle notification comes
// first, so input the X server sees (only what is aimed at X clients, under
// XWayland) does not reset it. Without one, the screen saver service's answer is
// read in its server's unit (KDE's screen locker answers in milliseconds, others
// in seconds), and a service that refuses is passed over for the next source.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { serveScreenSaver } from './harness/idle-services.mjs';
import { waitFor } from './harness/wait.mjs';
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
  return result.value;
}

function idleSecondsReach(bonko, accept, what) {
  return waitFor(
    async () => {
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
  assert.equal(await idleSeconds(bonko), 42, "KDE's answer is in milliseconds");

  // Another desktop's service takes over the name (waiting in its queue).
  const plain = await serveScreenSaver(busAddress, { value: 42 });
  screenSavers.push(plain);
  await kde.stop();
  await plain.serving();
  assert.equal(await idleSeconds(bonko), 42, "another server's answer is in seconds");
  assert.ok(plain.calls() >= 1);

  // One that refuses, as newer Plasma does on Wayland: the X server answers.
  const refusing = await serveScreenSaver(busAddress, { refuse: true });
  screenSavers.push(refusing);
  await plain.stop();
  await refusing.serving();
  await movePointer(session.display, 120, 90);
  const fromX11 = await idleSeconds(bonko);
  assert.ok(fromX11 <= 1, `idle time ${fromX11} s right after X11 input`);
  assert.ok(refusing.calls() >= 1, 'the refusing service was asked');
});
