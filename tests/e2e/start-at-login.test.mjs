// The "Start at login" switch against the real program and the real disk: it
// writes a valid autostart entry that starts this program in the tray, removes it
// again, shows what is on disk when the view opens, and says why when it cannot.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, lstatSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { bonkoBinary, systemPython } from './harness/paths.mjs';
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

// A copy of the program installed in `folder` (bytes: a name need not be UTF-8),
// started through a link with a plain name, since a process can only be started
// by a name in UTF-8 here; the program reads its own path from the system.
async function startInstalledCopy(folder) {
  await bonko.stop();
  mkdirSync(folder, { recursive: true });
  const copy = Buffer.concat([folder, Buffer.from('/bonko')]);
  copyFileSync(bonkoBinary, copy);
  chmodSync(copy, 0o755);
  const link = join(session.root, `bonko-link-${Date.now()}`);
  symlinkSync(copy, link);
  bonko = await startDashboard(session, { binary: link });
  await openSettings(bonko.page);
  await switchReads(false);
}

test('installed in a folder whose name is not UTF-8, the switch says why it cannot', async () => {
  rmSync(entry, { force: true });
  const folder = Buffer.concat([Buffer.from(join(session.root, 'caf')), Buffer.from([0xe9])]);
  await startInstalledCopy(folder);
  await theSwitch().click();
  const alert = bonko.page.getByRole('alert');
  await alert.waitFor({ timeout: 10_000 });
  const reason = `the program's path is not valid UTF-8, which an autostart entry must be: ${session.root}/caf\\xE9/bonko`;
  assert.equal(await alert.textContent(), `Could not turn on start at login: ${reason}`);
  assert.equal(await theSwitch().getAttribute('aria-checked'), 'false');
  assert.equal(existsSync(entry), false, 'an entry was written for a path no session can start');
});

test('installed in a folder with spaces and shell characters, the entry starts that copy', async () => {
  rmSync(entry, { force: true });
  const folder = Buffer.from(join(session.root, 'My Apps; café & (ü)'));
  await startInstalledCopy(folder);
  await theSwitch().click();
  await switchReads(true);
  // The command line as GLib reads it from the entry, split as it splits it to start it.
  const parsed = await runCommand(systemPython, [
    '-c',
    `import sys, json, gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
print(json.dumps(GLib.shell_parse_argv(info.get_commandline())[1]))`,
    entry,
  ]);
  assert.equal(parsed.code, 0, parsed.stderr);
  assert.deepEqual(JSON.parse(parsed.stdout), [`${folder.toString()}/bonko`, '--minimized']);
});
