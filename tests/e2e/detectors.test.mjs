// Slap detection on the real program, with PulseAudio's fifo source as the
// default microphone: a clap fed into it reaches the page as `slap` when detection
// is switched on, nothing does when it is off, with the visual alert on it also
// shows a desktop notification, and unloading the microphone while detection
// listens is reported on standard error while the program runs on.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { clapSamples } from './harness/microphone-feed.mjs';
import { serveNotifications } from './harness/notification-service.mjs';
import { startSinkListener } from './harness/sink-listener.mjs';
import { sleep, waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, movePointer } from './harness/x11-windows.mjs';

const sound = { id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' };
const config = (overrides) => ({ micEnabled: false, micSensitivity: 0.5, usbEnabled: false, sounds: [sound], ...overrides });

let session;
let bonko;
let feed;
let sink;
let notifications;

before(async () => {
  session = await startEnvironment();
  // The environment's feed: the room's noise floor unless a clap is queued.
  feed = session.microphone;
  sink = startSinkListener(session);
  notifications = await serveNotifications(session.bus.address);
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
  await bonko.page.evaluate(async () => {
    window.__slaps = 0;
    await window.__e2eBridge.listen('slap', (payload) => {
      window.__slaps += 1;
      window.__slapPayloads = [...(window.__slapPayloads ?? []), payload];
    });
  });
  // Past the splash the page has pushed its own settings: every change below is
  // the tests'.
  await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
});

after(async () => {
  await sink?.stop();
  await notifications?.stop();
  await bonko?.stop();
  await session?.stop();
});

const slapCount = () => bonko.page.evaluate(() => window.__slaps);

// The sink listener records too: only the program's own stream counts.
const recording = async () =>
  (await session.pulse.pactl('list', 'source-outputs')).stdout.includes(
    `application.process.id = "${bonko.process.pid}"`,
  );

// The program records only while slap detection is on: switching it on waits for
// the stream to run at the fifo source, so a clap queued next is heard.
async function setConfig(overrides) {
  const result = await bonko.invoke('set_feature_config', config(overrides));
  assert.equal(result.ok, true, `set_feature_config was rejected: ${result.error}`);
  if (overrides.micEnabled) await waitFor(recording, { what: 'the program to record from the microphone' });
}

test('a clap raises slap in the page and a sound at the sink while slap detection is on', async () => {
  await setConfig({ micEnabled: true });
  await sink.quiet();
  const before = await slapCount();
  feed.queue(clapSamples());
  await waitFor(async () => (await slapCount()) > before, { what: 'slap in the page' });
  assert.equal(await bonko.page.evaluate(() => window.__slapPayloads.at(-1)), null);
  await sink.soundStart();
});

test('switched off, a clap raises nothing', async () => {
  await setConfig({ micEnabled: false });
  // Off, the program records nothing: the clap stays in the fifo, unread.
  await waitFor(async () => !(await recording()), { what: 'the program to stop recording' });
  await sink.quiet();
  const before = await slapCount();
  feed.queue(clapSamples());
  // A second is ample for a slap or a sound to show if one were coming.
  await sleep(1_000);
  assert.equal(await slapCount(), before, 'a slap while slap detection was off');
  assert.equal(sink.heardSomething(), false, 'a sound while slap detection was off');

  // The same clap with detection on again: the path itself still works.
  await setConfig({ micEnabled: true });
  feed.queue(clapSamples());
  await waitFor(async () => (await slapCount()) > before, { what: 'the clap after switching on' });
});

test('with the visual alert on, a clap also shows a notification, which the user being there leaves', async () => {
  await setConfig({ micEnabled: true, visualAlert: true });
  const before = await slapCount();
  const known = notifications.calls.length;
  feed.queue(clapSamples());
  await waitFor(async () => (await slapCount()) > before, { what: 'slap in the page' });
  const shown = await notifications.waitForCall((call, index) => index >= known && call.member === 'Notify', {
    what: 'the slap notification',
  });
  assert.deepEqual([shown.summary, shown.body, shown.expireTimeout], ['Bonko', 'Slap detected', -1]);
  // The user is there: the desktop lets it go, not the program.
  await movePointer(session.display, 30, 30);
  await waitFor(async () => (await bonko.invoke('get_idle_time', {})).value.idleSeconds === 0, { what: 'an idle time of 0' });
  await sleep(1_000);
  // A clap may be loud over two buffers: two slaps, the second replacing the first.
  const since = notifications.calls.slice(known);
  assert.ok(
    since.every((call) => call.member === 'Notify' && call.id === shown.id),
    JSON.stringify(since),
  );
  assert.equal(notifications.shown().length, 1);
  await setConfig({ micEnabled: true, visualAlert: false });
  await notifications.waitForCall((call) => call.member === 'CloseNotification' && call.id === shown.id, {
    what: 'the notification withdrawn with the switch',
  });
});

test('unloading the microphone prints "Mic stream error:" and the program runs on', async () => {
  // Listening, but deaf to slaps: the server moves the stream to the sink's
  // monitor, where the program would hear its own sound as a slap without end
  // and never fall silent.
  await setConfig({ micEnabled: true, micSensitivity: 1.0 });
  assert.doesNotMatch(bonko.process.stderr, /Mic stream error:/, 'an error before the microphone went away');
  const modules = (await session.pulse.pactl('list', 'short', 'modules')).stdout;
  const pipeSource = modules.split('\n').find((line) => line.includes('module-pipe-source'));
  assert.ok(pipeSource, `no pipe source among\n${modules}`);
  const unloaded = await session.pulse.pactl('unload-module', pipeSource.split('\t')[0]);
  assert.equal(unloaded.code, 0, unloaded.stderr);

  await bonko.process.waitForOutput(/Mic stream error: .+\n/, { stream: 'stderr' });
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
  const idle = await bonko.invoke('get_idle_time', {});
  assert.equal(idle.ok, true, 'the program stopped answering');
});
