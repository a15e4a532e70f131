// get_idle_time as the page reads it: it counts up while nobody touches the X
// server and falls back to about zero after input.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';

let session;
let bonko;

before(async () => {
  session = await startEnvironment();
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

async function idleSeconds() {
  const result = await bonko.invoke('get_idle_time', {});
  assert.equal(result.ok, true, `get_idle_time was rejected: ${result.error}`);
  const { idleSeconds } = result.value;
  assert.ok(Number.isInteger(idleSeconds) && idleSeconds >= 0, `not a whole number of seconds: ${idleSeconds}`);
  return idleSeconds;
}

test('grows while no input arrives and drops after pointer motion', async () => {
  // Start from fresh input, so that the growth seen below is ours to explain.
  await movePointer(session.display, 10, 10);
  const first = await idleSeconds();
  const grown = await waitFor(
    async () => {
      const now = await idleSeconds();
      return now >= first + 3 ? now : null;
    },
    { timeoutMs: 30_000, intervalMs: 250, what: 'the idle time to grow' },
  );

  await movePointer(session.display, 200, 150);
  const after = await idleSeconds();
  assert.ok(after <= 1, `idle time ${after} s right after input (was ${grown} s)`);
  assert.ok(after < grown);
});
