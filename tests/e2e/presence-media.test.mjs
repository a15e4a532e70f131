// Someone watching or listening is there: while a player on the session bus says
// "Playing" and its process is heard at the sound server, the idle time stays
// at 0 and the nag comes a threshold after the player pauses. A player that says
// "Playing" over a silent, corked or muted stream is nobody listening, nor is a
// paused one, nor the program's own nag; the user's switch (off unless chosen)
// turns it all off.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { startMediaPlayer } from './harness/media-player.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing } from './page-session.mjs';
import {
  THRESHOLD_S,
  assertNoNag,
  expectIdleCountsTo,
  expectIdleHeld,
  expectNagOneThresholdAfter,
  nagsSince,
  setPresenceSwitches,
  startNaggingDashboard,
  waitForIdleAtLeast,
  waitForIdleAtMost,
} from './presence-nags.mjs';

let session;
let player;
let bonko;
let spy;

before(async () => {
  session = await startEnvironment();
  player = await startMediaPlayer(session);
  ({ bonko, spy } = await startNaggingDashboard(session));
});

after(async () => {
  await player?.stop();
  await bonko?.stop();
  await session?.stop();
});

const mediaOn = () => setPresenceSwitches(bonko, { quietWhileMediaPlays: true });

/** The reason `bonko --status` gives for the quiet, or null. */
async function statusQuiet() {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  assert.equal(exit.code, 0, started.output());
  return JSON.parse(started.stdout).quiet;
}

// Fresh input, then the idle time seen counting: what follows starts from there.
async function startIdlePeriod() {
  const at = Date.now();
  await movePointer(session.display, 10 + Math.floor(Math.random() * 300), 40);
  await waitForIdleAtLeast(bonko, 2);
  return at;
}

test(
  'a playing player that is heard holds the idle time at 0; the nag comes a threshold after it pauses',
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async () => {
    await mediaOn();
    const sound = await player.play('tone');
    try {
      await startIdlePeriod();
      const heldFrom = Date.now();
      await player.setStatus('Playing');
      await waitForIdleAtMost(bonko, 0, { what: 'the heard player to hold the idle time' });
      await bonko.page.locator('.dashboard__quiet', { hasText: 'Quiet: media playing' }).waitFor();
      assert.equal(await statusQuiet(), 'media');
      await expectIdleHeld(bonko, { forMs: (THRESHOLD_S + 2) * 1_000, atMostS: 0, what: 'while the player is heard' });
      await assertNoNag(spy, heldFrom, 'while the player was heard');

      const releasedAt = Date.now();
      await player.setStatus('Paused');
      await expectNagOneThresholdAfter(spy, releasedAt);
      assert.equal(await statusQuiet(), null);
    } finally {
      await player.setStatus('Stopped');
      await sound.stop();
    }
  },
);

test(
  'a player saying "Playing" over a silent stream is no presence, nor is the program\'s own nag',
  { skip: builtInSoundsMissing, timeout: 120_000 },
  async () => {
    await mediaOn();
    const sound = await player.play('silence');
    try {
      await player.setStatus('Playing');
      const inputAt = await startIdlePeriod();
      await waitFor(async () => (await nagsSince(spy, inputAt)).length > 0, {
        timeoutMs: 60_000,
        intervalMs: 200,
        what: 'a nag over the silent player',
      });
      // The nag is played by a child of the player's process, as the player's
      // own sound is: it must not hold the idle time.
      await expectIdleCountsTo(bonko, THRESHOLD_S + 4);
    } finally {
      await player.setStatus('Stopped');
      await sound.stop();
    }
  },
);

const notListening = [
  {
    name: 'a corked stream',
    start: async () => {
      const sound = await player.play('tone', { corked: true });
      await player.setStatus('Playing');
      return sound;
    },
  },
  {
    name: 'a muted stream',
    start: async () => {
      const sound = await player.play('tone');
      const muted = await session.pulse.pactl('set-sink-input-mute', sound.index, '1');
      assert.equal(muted.code, 0, muted.stderr);
      await player.setStatus('Playing');
      return sound;
    },
  },
  {
    name: 'a paused player',
    start: async () => {
      const sound = await player.play('tone');
      await player.setStatus('Paused');
      return sound;
    },
  },
  {
    name: 'a heard player with the switch off',
    start: async () => {
      await setPresenceSwitches(bonko);
      const sound = await player.play('tone');
      await player.setStatus('Playing');
      return sound;
    },
  },
];

for (const { name, start } of notListening) {
  test(`${name} does not hold the idle time`, async () => {
    await mediaOn();
    await startIdlePeriod();
    const sound = await start();
    try {
      await expectIdleCountsTo(bonko, 7);
    } finally {
      await player.setStatus('Stopped');
      await sound.stop();
    }
  });
}

test('a player that quits is forgotten, and one that starts while the program watches is heard', async () => {
  await mediaOn();
  await startIdlePeriod();
  await player.play('tone');
  await player.setStatus('Playing');
  await waitForIdleAtMost(bonko, 0, { what: 'the heard player to hold the idle time' });

  // The player quits with its name; its sound goes with it.
  await player.stop();
  await startIdlePeriod();
  // The program has been watching all along: only the name appearing on the
  // bus can tell it of this one.
  player = await startMediaPlayer(session);
  await player.play('tone');
  await player.setStatus('Playing');
  await waitForIdleAtMost(bonko, 0, { what: 'the new player to hold the idle time' });
  await player.setStatus('Stopped');
  await waitForIdleAtLeast(bonko, 2, { what: 'the idle time to count once the player stops' });
});

// Last: it takes the sound server and then the session bus away. A watch on
// either that did not follow would never hear the player again.
test('a restarted sound server, then a restarted session bus, are followed', { timeout: 120_000 }, async () => {
  await mediaOn();
  await startIdlePeriod();
  const sound = await player.play('tone');
  await player.setStatus('Playing');
  await waitForIdleAtMost(bonko, 0, { what: 'the heard player to hold the idle time' });

  // The player's sound goes with the server; it plays again on the new one.
  await session.pulse.restart();
  await sound.stop();
  await startIdlePeriod();
  // Stopped with the player.
  await player.play('tone');
  await waitForIdleAtMost(bonko, 0, { what: 'the player heard on the restarted sound server' });

  await session.bus.restart();
  await player.stop();
  await startIdlePeriod();
  player = await startMediaPlayer(session);
  await player.play('tone');
  await player.setStatus('Playing');
  await waitForIdleAtMost(bonko, 0, { what: 'the player on the new session bus to hold the idle time' });
  await player.setStatus('Paused');
  await waitForIdleAtLeast(bonko, 2, { what: 'the idle time to count once the player pauses' });
});
