import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { busNameHasOwner } from './dbus-session.mjs';
import { harnessDir } from './paths.mjs';
import { compositorEnv } from './home-dirs.mjs';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

const KWIN_BINARY = '/usr/bin/kwin_wayland';
const FAKE_INPUT_XML = '/usr/share/plasma-wayland-protocols/fake-input.xml';

// The fake-input client (kwin-fake-input.c), built into `dir`.
function buildFakeInputClient(dir) {
  const header = join(dir, 'fake-input-client-protocol.h');
  const code = join(dir, 'fake-input-protocol.c');
  execFileSync('wayland-scanner', ['client-header', FAKE_INPUT_XML, header]);
  execFileSync('wayland-scanner', ['private-code', FAKE_INPUT_XML, code]);
  const binary = join(dir, 'kwin-fake-input');
  execFileSync('cc', ['-O1', `-I${dir}`, '-o', binary, join(harnessDir, 'kwin-fake-input.c'), code, '-lwayland-client']);
  return binary;
}

// KDE's compositor on its virtual backend: an output in memory, no seat (so no
// login manager), no Xwayland, no lock screen, drawn with QPainter (there is no
// GPU), with its socket `socketName` in `runtimeDir` and its D-Bus services on
// the private session bus `busAddress`. Its configuration goes to a HOME of its
// own.
//
// It runs from a copy: Debian's binary carries a file capability, which a
// process in a container without that capability may not exec.
//
// `input.pointerMotion()` and `input.key()` go through KWin's fake-input
// protocol, open to any client here (KWIN_WAYLAND_NO_PERMISSION_CHECKS: none of
// our clients has a desktop file that asks for it).
export async function startKwin(root, { runtimeDir, busAddress, systemBusAddress, socketName = 'bonko-kwin' }) {
  const dir = join(root, 'kwin');
  const home = join(dir, 'home');
  mkdirSync(home, { recursive: true });
  const binary = join(dir, 'kwin_wayland');
  copyFileSync(KWIN_BINARY, binary);
  chmodSync(binary, 0o755);
  const fakeInput = buildFakeInputClient(dir);

  const kwin = startProcess(
    binary,
    ['--virtual', '--no-lockscreen', '--socket', socketName, '--width', '1280', '--height', '800'],
    {
      env: {
        ...compositorEnv(home, { runtimeDir, busAddress, systemBusAddress }),
        KWIN_COMPOSE: 'Q',
        KWIN_WAYLAND_NO_PERMISSION_CHECKS: '1',
      },
      name: 'kwin_wayland',
    },
  );

  try {
    // KWin takes its bus name once its workspace is up.
    await waitFor(
      async () => {
        if (kwin.exitInfo) throw new Error('kwin_wayland exited');
        return existsSync(join(runtimeDir, socketName)) && busNameHasOwner(busAddress, 'org.kde.KWin');
      },
      { timeoutMs: 60_000, intervalMs: 100, what: "kwin_wayland's socket and its bus name" },
    );
  } catch (error) {
    await kwin.stop();
    throw new Error(`${error.message}\n${kwin.output()}`, { cause: error });
  }

  const gesture = async (kind) => {
    const { code, stdout, stderr } = await runCommand(fakeInput, [kind], {
      env: { PATH: process.env.PATH, XDG_RUNTIME_DIR: runtimeDir, WAYLAND_DISPLAY: socketName },
    });
    if (code !== 0 || !stdout.includes('sent')) throw new Error(`kwin-fake-input ${kind} failed (${code}): ${stderr}`);
  };

  return {
    name: 'kwin_wayland',
    socketName,
    runtimeDir,
    output: () => kwin.output(),
    input: {
      pointerMotion: () => gesture('motion'),
      key: () => gesture('key'),
    },
    stop: () => kwin.stop(),
  };
}
