// A stand-in XEmbed tray on the private X server, for sessions with no
// StatusNotifierWatcher: it docks the icons that ask and can read their pixels.
import { join } from 'node:path';
import { harnessDir, systemPython } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';

const script = join(harnessDir, 'xembed-tray.py');
const envFor = (display) => ({ PATH: process.env.PATH, DISPLAY: display });

/**
 * `{ waitForDocked() → window id, pixels(id) → { digest, drawn }, stop }`, once
 * the tray is up; `drawn` is false while the window is one colour.
 */
export async function startXembedTray(display) {
  const tray = startProcess(systemPython, [script, 'serve', display], { env: envFor(display), name: 'xembed tray' });
  await tray.waitForOutput(/^READY$/m);
  return {
    async waitForDocked({ timeoutMs = 30_000 } = {}) {
      const [, id] = await tray.waitForOutput(/^DOCKED (\d+)$/m, { timeoutMs });
      return Number(id);
    },
    async pixels(id) {
      const result = await runCommand(systemPython, [script, 'pixels', display, String(id)], { env: envFor(display) });
      if (result.code !== 0) throw new Error(`xembed-tray.py pixels failed: ${result.stderr.trim()}`);
      const [digest, uniform] = result.stdout.trim().split(' ');
      return { digest, drawn: uniform === undefined };
    },
    stop: () => tray.stop(),
  };
}
