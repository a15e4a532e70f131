// The installed Debian package at work: the program from the system's bin folder,
// with nothing of the source tree to lean on, puts its item in the tray, plays a
// built-in sound from its own data folder, opens a window of the class its menu
// entry names, and loads nothing that its package does not depend on.
//
// Runs only when BONKO_INSTALLED_BINARY names the installed program
// (scripts/test-package.sh installs the package and sets it); skipped otherwise.
import assert from 'node:assert/strict';
import { readFileSync, readlinkSync } from 'node:fs';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

const installedBinary = process.env.BONKO_INSTALLED_BINARY;
const PACKAGE = 'bonko';
const DESKTOP_FILE = '/usr/share/applications/app.bonko.Bonko.desktop';
// Libraries opened only when they happen to be installed, with a fallback
// otherwise: Qt's X11 plugin takes themed cursors from libXcursor if it can, and
// GNOME's Do Not Disturb is followed through GLib's gsettings tool (with the
// settings backend it loads) where that is installed.
const OPTIONAL_PACKAGES = new Set(['libxcursor1', 'libglib2.0-bin', 'dconf-gsettings-backend']);

describe('the installed package', { skip: installedBinary ? false : 'BONKO_INSTALLED_BINARY is not set' }, () => {
  let harness;
  let session;
  let bonko;
  let recorder;

  before(async () => {
    // The harness reads the program's path when it is first loaded.
    process.env.BONKO_BINARY = installedBinary;
    harness = {
      ...(await import('./harness/environment.mjs')),
      ...(await import('./harness/paths.mjs')),
      ...(await import('./harness/proc-tree.mjs')),
      ...(await import('./harness/run-command.mjs')),
      ...(await import('./harness/sound-recorder.mjs')),
      ...(await import('./harness/tray-client.mjs')),
      ...(await import('./harness/wait.mjs')),
      ...(await import('./harness/x11-windows.mjs')),
    };
    assert.equal(harness.bonkoBinary, resolve(installedBinary));
    session = await harness.startEnvironment();
    recorder = await harness.startRecorder(session);
    // The session points a build-tree program at the source tree's sounds; the
    // installed one must find its own.
    bonko = await session.launchBonko({ env: { BONKO_BACKEND_DIR: '' } });
    await bonko.bridgeReady();
  });

  after(async () => {
    await bonko?.stop();
    await recorder?.stop();
    await session?.stop();
  });

  test('it puts its item, with an icon, in the tray', async () => {
    const item = await session.tray.waitForItem();
    const panel = await harness.connectTrayClient(session.bus.address);
    try {
      const properties = await panel.itemProperties(item);
      const [width, height, pixels] = properties.IconPixmap?.[0] ?? [];
      assert.ok(width > 0 && height > 0 && pixels.length === width * height * 4, 'the item has no icon');
    } finally {
      panel.close();
    }
  });

  test('a built-in sound plays from the installed data folder', async () => {
    const from = recorder.frames();
    assert.deepEqual(await bonko.invoke('play_sound', { name: 'bonkooo.mp3' }), { ok: true, value: null });
    await recorder.waitForSound(from);
  });

  test("the window's X11 class is the menu entry's StartupWMClass", async () => {
    const wanted = /^StartupWMClass=(.*)$/m.exec(readFileSync(DESKTOP_FILE, 'utf8'))?.[1];
    assert.ok(wanted, `${DESKTOP_FILE} names no StartupWMClass`);
    // The page shows the window after its splash.
    const window = await harness.waitFor(() => harness.mainWindow(session.display), { what: 'the main window' });
    const { stdout } = await harness.runCommand('xprop', ['-id', window.id, 'WM_CLASS'], {
      env: { PATH: process.env.PATH, DISPLAY: session.display },
    });
    // WM_CLASS(STRING) = "instance", "class"
    const wmClass = [...stdout.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
    assert.equal(wmClass[1], wanted, `WM_CLASS is ${stdout.trim()}`);
  });

  test('every file it and its helper processes load comes with a package it depends on', async () => {
    // The web engine's helper processes start with the page; by now they run.
    const pids = [bonko.pid, ...harness.descendantsOf(bonko.pid).map((stat) => stat.pid)];
    const loaded = new Set();
    for (const pid of pids) {
      for (const path of mappedFiles(pid)) loaded.add(path);
    }
    const owners = await owningPackages([...loaded], harness.runCommand);
    const needed = await dependencyClosure(PACKAGE, harness.runCommand);
    const missing = [...owners]
      .filter(([owner]) => !needed.has(owner) && !OPTIONAL_PACKAGES.has(owner))
      .map(([owner, path]) => `${owner} (${path})`);
    assert.deepEqual(missing, [], 'loaded from packages that bonko does not depend on');
    assert.ok(owners.has(PACKAGE), `no file of ${PACKAGE} among ${[...owners.keys()].join(', ')}`);
  });
});

// Files mapped into a process, its executable included; memory that is not a
// file, and files since deleted, are left out.
function mappedFiles(pid) {
  const files = new Set();
  try {
    files.add(readlinkSync(`/proc/${pid}/exe`));
    for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
      const path = line.split(/\s+/).slice(5).join(' ');
      if (path.startsWith('/') && !path.endsWith(' (deleted)') && !/^\/(dev|proc|sys|memfd:|tmp)\b/.test(path)) {
        files.add(path);
      }
    }
  } catch {
    // the process ended meanwhile
  }
  return files;
}

// Maps each owning package to one of its loaded files. Files no package owns
// (the locale archive, caches) are skipped. Debian 12 ships libraries under
// /lib, reached through the /usr merge as /usr/lib, and dpkg knows one spelling.
async function owningPackages(paths, runCommand) {
  const spellings = (path) => [path, path.replace(/^\/usr\/(lib|lib64|bin|sbin)\//, '/$1/')];
  const candidates = [...new Set(paths.flatMap(spellings))];
  const { stdout } = await runCommand('dpkg-query', ['-S', ...candidates], { timeoutMs: 60_000 });
  const owners = new Map();
  for (const line of stdout.split('\n')) {
    const match = /^(.+?): (\/.*)$/.exec(line);
    if (!match) continue;
    for (const owner of match[1].split(', ')) {
      const name = owner.replace(/:.*$/, '');
      if (!owners.has(name)) owners.set(name, match[2]);
    }
  }
  return owners;
}

// Every installed package reached through Depends and Pre-Depends from `root`
// and from the essential packages, which every Debian system has without being
// asked; of alternatives and virtual packages, whichever installed packages
// satisfy them.
async function dependencyClosure(root, runCommand) {
  const { stdout } = await runCommand(
    'dpkg-query',
    ['-W', '-f=${db:Status-Abbrev}\t${Package}\t${Essential}\t${Provides}\t${Pre-Depends}, ${Depends}\n'],
    { timeoutMs: 60_000 },
  );
  const installed = new Map();
  const providers = new Map();
  const roots = [root];
  for (const line of stdout.split('\n')) {
    const [status, name, essential, provides, depends] = line.split('\t');
    if (!status?.startsWith('ii')) continue;
    installed.set(name, depends);
    if (essential === 'yes') roots.push(name);
    for (const provided of [name, ...names(provides)]) {
      if (!providers.has(provided)) providers.set(provided, new Set());
      providers.get(provided).add(name);
    }
  }
  const reached = new Set(roots);
  const queue = [...roots];
  while (queue.length) {
    const depends = installed.get(queue.pop()) ?? '';
    for (const relation of depends.split(',')) {
      for (const alternative of names(relation.replaceAll('|', ','))) {
        for (const provider of providers.get(alternative) ?? []) {
          if (!reached.has(provider)) {
            reached.add(provider);
            queue.push(provider);
          }
        }
      }
    }
  }
  return reached;
}

// Package names of a comma-separated relation field, without versions or architectures.
function names(field = '') {
  return field
    .split(',')
    .map((part) => part.trim().split(/[\s(:]/)[0])
    .filter(Boolean);
}
