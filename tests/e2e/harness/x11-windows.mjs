import { join } from 'node:path';
import { harnessDir, systemPython } from './paths.mjs';
import { runCommand } from './run-command.mjs';

const envFor = (display) => ({ PATH: process.env.PATH, DISPLAY: display });

async function mustRun(file, args, display) {
  const result = await runCommand(file, args, { env: envFor(display) });
  if (result.code !== 0) {
    throw new Error(`${file} ${args.join(' ')} failed (${result.code}): ${result.stderr.trim()}`);
  }
  return result.stdout;
}

// Ids (decimal) of every window, mapped or not, whose title is exactly `title`.
// xdotool exits 1 when nothing matches, which is an answer, not a failure.
export async function findWindowsByTitle(display, title) {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  const { code, stdout, stderr } = await runCommand('xdotool', ['search', '--name', pattern], { env: envFor(display) });
  if (code !== 0 && stderr.trim()) throw new Error(`xdotool search failed: ${stderr.trim()}`);
  return stdout.split('\n').map((line) => line.trim()).filter(Boolean);
}

export function parseWindowInfo(text) {
  const number = (label) => {
    const match = new RegExp(`^\\s*${label}:\\s*(-?\\d+)`, 'm').exec(text);
    return match ? Number(match[1]) : null;
  };
  return {
    mapState: /Map State:\s*(\w+)/.exec(text)?.[1] ?? null,
    width: number('Width'),
    height: number('Height'),
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
  };
}

// The size limits from WM_NORMAL_HINTS, as xprop prints them; a window that
// cannot be resized announces equal minimum and maximum sizes.
export function parseNormalHints(text) {
  const size = (kind) => {
    const match = new RegExp(`${kind} size: (\\d+) by (\\d+)`).exec(text);
    return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
  };
  return { minSize: size('minimum'), maxSize: size('maximum') };
}

export async function windowState(display, id) {
  const info = parseWindowInfo(await mustRun('xwininfo', ['-id', id], display));
  const hints = parseNormalHints(await mustRun('xprop', ['-id', id, 'WM_NORMAL_HINTS'], display));
  return { id, ...info, viewable: info.mapState === 'IsViewable', ...hints };
}

// The program's main window: null while no window with that title exists. A
// window that vanished between the search and the query also counts as none.
export async function mainWindow(display, title = 'Bonko') {
  const ids = await findWindowsByTitle(display, title);
  const states = [];
  for (const id of ids) {
    try {
      states.push(await windowState(display, id));
    } catch {
      // gone in between
    }
  }
  if (!states.length) return null;
  return states.find((state) => state.viewable) ?? states[0];
}

export async function isMainWindowViewable(display, title = 'Bonko') {
  return (await mainWindow(display, title))?.viewable === true;
}

// The atoms of the window's _NET_WM_STATE, as whoever plays the window manager set them.
export async function netWmState(display, id) {
  const text = await mustRun('xprop', ['-id', String(id), '_NET_WM_STATE'], display);
  const [, atoms] = /=\s*(.*)$/m.exec(text) ?? [];
  return (atoms ?? '').split(',').map((atom) => atom.trim()).filter(Boolean);
}

export async function sendCloseRequest(display, id) {
  await mustRun(systemPython, [join(harnessDir, 'send-close-request.py'), display, id], display);
}

// Synthetic pointer motion through XTEST: the X server counts it as user input,
// which is what resets its idle counter.
export async function movePointer(display, x, y) {
  await mustRun('xdotool', ['mousemove', String(x), String(y)], display);
}
