// The page's localStorage lives in the profile under XDG_DATA_HOME and must
// survive the program's end, including an end that comes right after a write.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';

let session;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await session?.stop();
});

async function startReady() {
  const bonko = await session.launchBonko();
  await bonko.bridgeReady();
  return bonko;
}

const readItem = (bonko, key) => bonko.page.evaluate((name) => localStorage.getItem(name), key);
const writeItem = (bonko, key, value) =>
  bonko.page.evaluate(([name, text]) => localStorage.setItem(name, text), [key, value]);

test('a value written by the page is there after a restart', async () => {
  const value = `kept ${Date.now()}`;
  const first = await startReady();
  await writeItem(first, 'bonko_e2e_restart', value);
  // Give the engine every chance to write it out on its own before the end.
  await first.page.waitForTimeout(1_500);
  assert.equal((await first.stop('SIGTERM')).code, 0);

  // In the private profile, not somewhere outside this session's HOME.
  const dataFiles = readdirSync(session.homeDirs.XDG_DATA_HOME, { recursive: true });
  assert.ok(dataFiles.some((path) => path.endsWith('Local Storage')), 'no Local Storage under XDG_DATA_HOME');

  const second = await startReady();
  try {
    assert.equal(await readItem(second, 'bonko_e2e_restart'), value);
  } finally {
    await second.stop();
  }
});

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`${signal} right after a write ends the program with 0 and keeps the value`, async () => {
    const key = `bonko_e2e_${signal}`;
    const value = JSON.stringify({ signal, at: Date.now(), text: 'ünïcødé ✓' });
    const first = await startReady();
    await writeItem(first, key, value);
    const exit = await first.stop(signal);
    assert.deepEqual({ code: exit.code, signal: exit.signal }, { code: 0, signal: null });

    const second = await startReady();
    try {
      assert.equal(await readItem(second, key), value);
    } finally {
      await second.stop();
    }
  });
}
