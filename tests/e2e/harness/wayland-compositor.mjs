import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { harnessDir } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

const IDLE_NOTIFY_XML = '/usr/share/wayland-protocols/staging/ext-idle-notify/ext-idle-notify-v1.xml';

// The stand-in compositor (wayland-compositor.c), built into `root` and started
// on the socket `socketName` in `runtimeDir`. Give a client WAYLAND_DISPLAY =
// `socketName` and XDG_RUNTIME_DIR = `runtimeDir`. `userIdle()` / `userActive()`
// make its idle notifications idle or active; the returned promise settles when
// it has told its clients (with how many notifications were told).
export async function startWaylandCompositor(root, { runtimeDir, socketName = 'bonko-test-wayland' }) {
  const buildDir = join(root, 'wayland-compositor');
  mkdirSync(buildDir, { recursive: true });
  const header = join(buildDir, 'ext-idle-notify-v1-server-protocol.h');
  const code = join(buildDir, 'ext-idle-notify-v1-protocol.c');
  execFileSync('wayland-scanner', ['server-header', IDLE_NOTIFY_XML, header]);
  execFileSync('wayland-scanner', ['private-code', IDLE_NOTIFY_XML, code]);
  const binary = join(buildDir, 'wayland-compositor');
  execFileSync('cc', ['-O1', `-I${buildDir}`, '-o', binary, join(harnessDir, 'wayland-compositor.c'), code, '-lwayland-server']);

  const compositor = startProcess(binary, [socketName], {
    env: { PATH: process.env.PATH, XDG_RUNTIME_DIR: runtimeDir },
    name: 'wayland-compositor',
  });
  await compositor.waitForOutput(/^READY /m);

  const waitForLine = (find, what) =>
    waitFor(
      () => {
        if (compositor.exitInfo) throw new Error(`the stand-in compositor exited\n${compositor.output()}`);
        return find(compositor.stdout);
      },
      { timeoutMs: 30_000, intervalMs: 50, what },
    );
  // Each signal is answered by one line: the first such line after `before`.
  const tell = (signal, word) => {
    const before = compositor.stdout.length;
    process.kill(compositor.pid, signal);
    const pattern = new RegExp(`^${word} (\\d+)$`, 'm');
    return waitForLine((out) => out.slice(before).match(pattern), `"${word}" from the stand-in compositor`).then(
      (match) => Number(match[1]),
    );
  };

  return {
    socketName,
    runtimeDir,
    output: () => compositor.stdout,
    // Resolves once `count` idle notifications were asked for in all.
    waitForNotifications: (count = 1) =>
      waitForLine((out) => (out.match(/^notification \d+$/gm) ?? []).length >= count, `${count} idle notification(s)`),
    userIdle: () => tell('SIGUSR1', 'idled'),
    userActive: () => tell('SIGUSR2', 'resumed'),
    stop: () => compositor.stop(),
  };
}
