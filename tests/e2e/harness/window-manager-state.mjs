// What a window manager would announce, set by hand under the private Xvfb (which
// has none): windows to point at, the active one and the keyboard focus, whether
// one is full-screen, and the window states that windows ask for.
import { join } from 'node:path';
import { harnessDir, systemPython } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';

const script = join(harnessDir, 'window-manager-state.py');
const envFor = (display) => ({ PATH: process.env.PATH, DISPLAY: display });

async function mustRun(display, args) {
  const result = await runCommand(systemPython, [script, ...args], { env: envFor(display) });
  if (result.code !== 0) throw new Error(`window-manager-state.py ${args.join(' ')} failed: ${result.stderr.trim()}`);
}

/** A mapped window covering the screen, kept by a process of its own: `{ id, stop }`. */
export async function openWindow(display) {
  const holder = startProcess(systemPython, [script, 'hold', display], {
    env: envFor(display),
    name: 'window holder',
  });
  const [, id] = await holder.waitForOutput(/^(\d+)$/m);
  return { id: Number(id), stop: () => holder.stop() };
}

/** Root's _NET_ACTIVE_WINDOW; 0 for none. */
export const setActiveWindow = (display, id) => mustRun(display, ['active', display, String(id)]);

/** The keyboard focus to the window `id` (0: none), which becomes _NET_ACTIVE_WINDOW. */
export const focusWindow = (display, id) => mustRun(display, ['focus', display, String(id)]);

/**
 * Carries out what windows ask about their _NET_WM_STATE, as a window manager
 * would, and keeps what was asked and which top-level windows were mapped, in
 * the order the X server delivered it: `{ events(), stop }`, each event
 * `{ kind: 'state' | 'map' | 'unmap', id, action, atoms }`.
 */
export async function followWindowStates(display) {
  const watcher = startProcess(systemPython, [script, 'watch', display], {
    env: envFor(display),
    name: 'window state follower',
  });
  await watcher.waitForOutput(/^ready$/m);
  const events = () =>
    watcher.stdout
      .split('\n')
      .slice(1)
      .filter(Boolean)
      .map((line) => {
        const [kind, id, action, ...atoms] = line.split(' ');
        return { kind, id: Number(id), action, atoms };
      });
  return { events, stop: () => watcher.stop() };
}

/** The window's _NET_WM_STATE with or without _NET_WM_STATE_FULLSCREEN. */
export const setFullscreen = (display, id, on) =>
  mustRun(display, ['fullscreen', display, String(id), on ? 'on' : 'off']);
