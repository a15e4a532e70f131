// A sound server that is not up yet when Bonko starts (a log-in race: both start
// with the session) or that restarts later: Bonko says so once, stays usable,
// and is heard as soon as the server is there.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import {
  builtInSoundsMissing,
  chooseIdlePreset,
  leaveSettings,
  openSettings,
  startDashboard,
  startSinkRecorder,
} from './page-session.mjs';

let session;
let bonko;
let recorder;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

const outputMissingLines = () => bonko.process.stderr.match(/Failed to get output stream: .+\n/g) ?? [];

test('started before its sound server: the preview and a nag are heard once it comes, and again after it restarts', { skip: builtInSoundsMissing }, async () => {
  await session.pulse.process.stop();
  bonko = await startDashboard(session);
  await bonko.process.waitForOutput(/Failed to get output stream: .+\n/, { stream: 'stderr', timeoutMs: 30_000 });

  // Without a server the page still works: a preview is taken, and the
  // settings can be left (leaving silences whatever plays first).
  await bonko.page.getByRole('button', { name: 'Preview Roast' }).click();
  await openSettings(bonko.page);
  await leaveSettings(bonko.page);

  await session.pulse.restart();
  recorder = await startSinkRecorder(session);
  let from = recorder.mark();
  await bonko.page.getByRole('button', { name: 'Preview Roast' }).click();
  await recorder.waitForSound(from);
  assert.equal(outputMissingLines().length, 1, 'the missing server is said once');

  // Nobody touches the private X server, so the user is away from the start.
  from = recorder.mark();
  await chooseIdlePreset(bonko.page, '10s');
  await recorder.waitForSound(from, { timeoutMs: 30_000 });

  await recorder.stop(); // its server is going away
  await session.pulse.restart();
  recorder = await startSinkRecorder(session);
  from = recorder.mark();
  // Repeat mode nags again at every further 10 s.
  await recorder.waitForSound(from, { timeoutMs: 30_000 });
  assert.equal(bonko.process.exitInfo, null, 'the program ended');
});
