// Sound files that fight back: a name swapped between a file and a fifo while it
// is played, and a file on a mount that answers late. Neither may hold up the
// window's bridge, other sounds, a stop, or the end of the program. Heard from
// outside, on the private PulseAudio's null sink.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { startProcess } from './harness/processes.mjs';
import { slowFsMissing, startSlowFs } from './harness/slow-fs.mjs';
import { playSound, stopAndWaitForQuiet } from './harness/sound-steps.mjs';
import { startRecorder, writeToneWav } from './harness/sound-recorder.mjs';
import { waitFor } from './harness/wait.mjs';

let session;
let fixtures;
let bonko;
let recorder;

before(async () => {
  session = await startEnvironment();
  fixtures = join(session.root, 'sounds');
  mkdirSync(fixtures);
  recorder = await startRecorder(session);
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
});

after(async () => {
  await bonko?.stop();
  await recorder?.stop();
  await session?.stop();
});

async function heard(program, name) {
  const from = recorder.frames();
  await playSound(program, name);
  await recorder.waitForSound(from);
}

// Puts a hard link of `file` and a fresh fifo at `path` in turn, each by an
// atomic rename, for `seconds`; it ends with a fifo there. Prints the rounds.
const SWAPPER = `
import os, sys, time
file, path, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
end = time.monotonic() + seconds
rounds = 0
while True:
    os.link(file, path + '.file'); os.rename(path + '.file', path)
    os.mkfifo(path + '.fifo'); os.rename(path + '.fifo', path)
    rounds += 1
    if time.monotonic() >= end: break
print(rounds, flush=True)
`;

test('a name swapped between a file and a fifo while it is played never holds up the next sound', async () => {
  const tone = writeToneWav(join(fixtures, 'short.wav'), { frequency: 660, seconds: 0.1 });
  const path = join(fixtures, 'swapped.wav');
  const swapper = startProcess('python3', ['-c', SWAPPER, tone, path, '2'], { name: 'swapper' });
  await waitFor(() => existsSync(path), { what: 'the swapped name' });
  let plays = 0;
  while (!swapper.exitInfo) {
    await playSound(bonko, path);
    plays += 1;
  }
  await swapper.exited;
  const rounds = Number(swapper.stdout.trim());
  assert.ok(rounds > 10 && plays > 10, `only ${rounds} swaps and ${plays} plays`);
  // A fifo nobody will ever write to stands there now; played and then unlinked,
  // it could hold a waiting open for good.
  await playSound(bonko, path);
  rmSync(path);
  await heard(bonko, 'fart.mp3');
  await stopAndWaitForQuiet(bonko, recorder);
  console.log(`# ${plays} plays over ${rounds} swaps`);
});

test('a sound on a mount that answers late holds up neither the bridge, nor other sounds, nor the end', async (t) => {
  const missing = slowFsMissing();
  if (missing) {
    t.skip(missing);
    return;
  }
  const tone = writeToneWav(join(fixtures, 'served.wav'), { frequency: 550, seconds: 0.3 });
  const mount = await startSlowFs(session.root, tone, { delayMs: 4_000 });
  // A start of its own, beside the first, inside the mount's namespace.
  const runtimeDir = join(session.root, 'slow-run');
  mkdirSync(runtimeDir, { mode: 0o700 });
  const slow = await session.launchBonko({ env: { XDG_RUNTIME_DIR: runtimeDir }, runVia: mount.runVia });
  try {
    await slow.bridgeReady();
    const slowPlay = slow.invoke('play_sound', { name: mount.file });
    await mount.waitForOutput(/^asked getattr \/slow\.wav$/m);

    const idle = await slow.invoke('get_idle_time', {});
    assert.equal(idle.ok, true, JSON.stringify(idle));
    assert.equal(mount.answered(), 0, 'the bridge answered only after the mount');
    await heard(slow, 'fart.mp3');
    assert.equal(mount.answered(), 0, 'the other sound played only after the mount answered');
    // Taken (not refused, so the page does not ask again at every poll), though
    // the mount still has not answered.
    assert.deepEqual(await slowPlay, { ok: true, value: null });

    await mount.waitForOutput(/^answered getattr \/slow\.wav$/m, { timeoutMs: 20_000 });
    await stopAndWaitForQuiet(slow, recorder);
    await heard(slow, 'bonkooo.mp3');
    await stopAndWaitForQuiet(slow, recorder);

    // A sound from the mount that is still the newest when the mount has answered
    // is heard, read whole where it was looked up: the playback thread never
    // reads the mount, so once the sound is heard nothing more is asked of it.
    const lateFrom = recorder.frames();
    assert.deepEqual(await slow.invoke('play_sound', { name: mount.lateFile }), { ok: true, value: null });
    await recorder.waitForSound(lateFrom, { timeoutMs: 15_000 });
    const askedWhenHeard = mount.asked('late.wav');
    await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
    await waitFor(() => mount.answered('late.wav') === mount.asked('late.wav'), {
      timeoutMs: 20_000,
      what: 'every question about late.wav to be answered',
    });
    assert.equal(mount.asked('late.wav'), askedWhenHeard, 'the mount was read while the sound played');
    console.log(`# late.wav: ${askedWhenHeard} questions to the mount before it was heard`);

    // Reads that never come back: the file is read where it was looked up, so it
    // is not the playback thread that waits, and the next sound is heard.
    mount.stopAnsweringReads();
    const reads = mount.asked('late.wav', 'read');
    slow.invoke('play_sound', { name: mount.lateFile }).catch(() => {});
    await waitFor(() => mount.asked('late.wav', 'read') > reads, { what: 'a read that is never answered' });
    await heard(slow, 'fart.mp3');
    await stopAndWaitForQuiet(slow, recorder);

    // A quit while that read hangs: the program does all of its own ending (the
    // instance lock given up last) while the read is still unanswered. The kernel
    // lets the process go only once the mount does.
    process.kill(slow.pid, 'SIGTERM');
    await waitFor(() => !existsSync(join(runtimeDir, 'app.bonko.Bonko.lock')), {
      timeoutMs: 20_000,
      what: 'the quit to give up the instance lock',
    });
    await mount.stop();
    const exit = await slow.stop();
    assert.deepEqual({ code: exit.code, signal: exit.signal }, { code: 0, signal: null }, JSON.stringify(exit));
  } finally {
    // The mount first: a program with a question still in it cannot end before.
    await mount.stop();
    await slow.stop();
  }
});
