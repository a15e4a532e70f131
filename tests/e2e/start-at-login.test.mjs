// The "Start at login" switch against the real program and the real disk: it
// writes a valid autostart entry that starts this program in the tray, removes it
// again, shows what is on disk when the view opens, and says why when it cannot.
import assert from 'node:assert/strict';
import { lstatSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { bonkoBinary } from './harness/paths.mjs';
import { runCommand } from './harness/run-command.mjs';
import { openSettings, leaveSettings, startDashboard } from './page-session.mjs';

let session;
let bonko;
let entry;

before(async () => {
  session = await startEnvironment();
  entry = join(session.homeDirs.XDG_CONFIG_HOME, 'autostart', 'app.bonko.Bonko.desktop');
  bonko = await startDashboard(session);
  await openSettings(bonko.page);
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

const theSwitch = () => bonko.page.getByRole('switch', { name: 'Start at login' });
const switchReads = async (state) => {
  await bonko.page.waitForFunction(
    (wanted) => document.querySelector('.start-at-login__switch:not(:disabled)')?.getAttribute('aria-checked') === wanted,
    String(state),
    { polling: 100, timeout: 10_000 },
  );
};

test('the switch writes an entry that starts this program in the tray, and removes it', async () => {
  await switchReads(false);
  assert.equal(existsSync(entry), false, 'an entry before the user asked for one');

  await theSwitch().click();
  await switchReads(true);
  assert.ok(lstatSync(entry).isFile(), 'the entry is a file of its own');
  const text = readFileSync(entry, 'utf8');
  assert.match(text, new RegExp(`^Exec=${bonkoBinary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} --minimized$`, 'm'));
  const validation = await runCommand('desktop-file-validate', [entry]);
  assert.equal(validation.code, 0, `${validation.stdout}${validation.stderr}`);
  assert.equal(`${validation.stdout}${validation.stderr}`.trim(), '', 'desktop-file-validate has remarks');

  await theSwitch().click();
  await switchReads(false);
  assert.equal(existsSync(entry), false, 'the entry is still there');
});

test('the view shows what is on disk when it opens', async () => {
  await leaveSettings(bonko.page);
  mkdirSync(join(session.homeDirs.XDG_CONFIG_HOME, 'autostart'), { recursive: true });
  writeFileSync(entry, '[Desktop Entry]\nType=Application\nName=Bonko\nExec=bonko --minimized\n');
  await openSettings(bonko.page);
  await switchReads(true);

  // Switched off in the desktop's own settings, which leave the file in place.
  await leaveSettings(bonko.page);
  writeFileSync(entry, '[Desktop Entry]\nType=Application\nName=Bonko\nExec=bonko --minimized\nHidden=true\n');
  await openSettings(bonko.page);
  await switchReads(false);
  rmSync(entry);
});

test('an entry that cannot be written is a message on the page', async () => {
  await leaveSettings(bonko.page);
  const folder = join(session.homeDirs.XDG_CONFIG_HOME, 'autostart');
  rmSync(folder, { recursive: true, force: true });
  writeFileSync(folder, 'a file where the folder should be');
  try {
    await openSettings(bonko.page);
    await switchReads(false);
    await theSwitch().click();
    const alert = bonko.page.getByRole('alert');
    await alert.waitFor({ timeout: 10_000 });
    assert.match(await alert.textContent(), /^Could not turn on start at login: .*autostart/);
    assert.equal(await theSwitch().getAttribute('aria-checked'), 'false');
  } finally {
    rmSync(folder, { force: true });
  }
});
