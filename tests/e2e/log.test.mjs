// The log a user can attach to a report: the page's console and Qt's own
// warnings land in bonko.log under the user's state folder, one line per message
// whatever the message holds, while standard error keeps only the program's lines.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';

const LINE = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (debug|info|warning|error|fatal) (\S+) (.*)$/;

function logLines(session) {
  const path = join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log');
  if (!existsSync(path)) return [];
  const text = readFileSync(path, 'utf8');
  assert.ok(text === '' || text.endsWith('\n'), 'the log ends with a whole line');
  return text
    .split('\n')
    .slice(0, -1)
    .map((line) => {
      const match = LINE.exec(line);
      assert.ok(match, `a line of the log's form: ${JSON.stringify(line.slice(0, 200))}`);
      return { level: match[1], category: match[2], message: match[3] };
    });
}

const waitForLine = (session, what, predicate) =>
  waitFor(() => logLines(session).find(predicate), { timeoutMs: 15_000, what });

describe('the log by default', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment();
    // A style that does not exist: Qt itself warns at start, over two lines.
    bonko = await session.launchBonko({ env: { QT_STYLE_OVERRIDE: 'no-such-style' } });
    await bonko.bridgeReady();
  });

  after(async () => {
    await session?.stop();
  });

  test("Qt's own warning is there, on one line", async () => {
    const line = await waitForLine(session, "Qt's style warning", (entry) => entry.message.includes('no-such-style'));
    assert.equal(line.level, 'warning');
    assert.match(line.message, /\\n/, 'its line break written as \\n');
  });

  test("the page's console warnings and errors are there; its info is not", async () => {
    await bonko.page.evaluate(() => {
      console.info('an info line nobody asked for');
      console.error('Failed to fetch idle time:', 'the bridge is gone');
      console.warn('a warning from the page');
    });
    const failed = await waitForLine(session, 'the page error', (entry) => entry.message.startsWith('Failed to fetch idle time:'));
    assert.deepEqual([failed.level, failed.category], ['error', 'bonko.page']);
    assert.equal(failed.message, 'Failed to fetch idle time: the bridge is gone');
    const warned = await waitForLine(session, 'the page warning', (entry) => entry.message.startsWith('a warning from the page'));
    assert.deepEqual([warned.level, warned.category], ['warning', 'bonko.page']);
    assert.equal(logLines(session).some((entry) => entry.message.includes('an info line')), false);
  });

  test('a hostile console line stays one capped line, and the lines after it are whole', async () => {
    await bonko.page.evaluate(() => {
      console.error(`hostile\nfake 2027-01-01T00:00:00.000+00:00 error bonko.page forged\r\u0007\u001b[31m${'x'.repeat(1_000_000)}`);
      console.error('after the hostile line');
    });
    await waitForLine(session, 'the line after the hostile one', (entry) => entry.message.startsWith('after the hostile line'));
    const hostile = logLines(session).find((entry) => entry.message.startsWith('hostile'));
    assert.ok(hostile);
    assert.ok(hostile.message.startsWith('hostile\\nfake 2027-01-01T00:00:00.000+00:00 error bonko.page forged\\r\\x07\\x1b[31mxxx'));
    assert.ok(hostile.message.length < 5_000, `capped: ${hostile.message.length} characters`);
    assert.match(hostile.message, / \[\d+ more bytes\]$/);
    assert.equal(logLines(session).some((entry) => entry.message.startsWith('forged')), false);
  });

  const notRoot = process.getuid?.() === 0 ? false : 'the engine runs without its sandbox only for root';
  test('for root, one line on standard error and in the log says the sandbox is off, and why', { skip: notRoot }, async () => {
    const said = bonko.output().match(/^.*The web engine runs without its sandbox: .*$/gm) ?? [];
    assert.equal(said.length, 1, bonko.output());
    assert.match(said[0], /: Bonko runs as root(?: of a user namespace \(user \d+ outside it\))?, for whom the engine's sandbox does not start$/);
    const logged = logLines(session).filter((entry) => entry.message.startsWith('The web engine runs without its sandbox: '));
    assert.deepEqual(
      logged.map((entry) => [entry.level, entry.category]),
      [['warning', 'bonko.app']],
    );
  });

  const echoed = process.env.BONKO_DEBUG ? 'BONKO_DEBUG prints every message on standard error as well' : false;
  test('standard error carries none of it', { skip: echoed }, () => {
    const output = bonko.output();
    assert.doesNotMatch(output, /Failed to fetch idle time|no-such-style|hostile/);
  });
});

describe('the log asked for more', () => {
  let session;

  before(async () => {
    session = await startEnvironment();
  });

  after(async () => {
    await session?.stop();
  });

  // One start after another in the same home: each line is told apart by its text.
  const starts = [
    { what: '--verbose', args: ['--verbose'], env: {} },
    { what: 'QT_LOGGING_RULES', args: [], env: { QT_LOGGING_RULES: 'bonko.page.info=true' } },
  ];
  for (const { what, args, env } of starts) {
    test(`with ${what} the page's info lines are there too`, async () => {
      const bonko = await session.launchBonko({ args, env });
      await bonko.bridgeReady();
      const text = `an info line asked for with ${what}`;
      await bonko.page.evaluate((line) => console.info(line), text);
      const line = await waitForLine(session, 'the info line', (entry) => entry.message === text);
      assert.deepEqual([line.level, line.category], ['info', 'bonko.page']);
      await bonko.stop('SIGTERM');
    });
  }
});

describe('a log that cannot be written', () => {
  let session;

  before(async () => {
    session = await startEnvironment();
  });

  after(async () => {
    await session?.stop();
  });

  test('costs nothing but one line on standard error', async () => {
    // A file where the state folder should be: refused even to root.
    const notAFolder = join(session.root, 'state-is-a-file');
    writeFileSync(notAFolder, 'not a folder');
    const bonko = await session.launchBonko({ env: { XDG_STATE_HOME: notAFolder, QT_STYLE_OVERRIDE: 'no-such-style' } });
    await bonko.bridgeReady();
    await bonko.page.evaluate(() => {
      for (let i = 0; i < 50; i += 1) console.error(`lost line ${i}`);
    });
    assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
    const said = bonko.output().match(/cannot write the log file .*/g) ?? [];
    assert.equal(said.length, 1, bonko.output());
    assert.match(said[0], /state-is-a-file\/bonko\/bonko\.log \(.+\); nothing more is written to it$/);
    assert.equal(bonko.process.exitInfo, null);
  });
});
