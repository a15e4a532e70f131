import { existsSync } from 'node:fs';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

const FIRST_DISPLAY = 100;
const DISPLAY_RANGE = 400;
const ATTEMPTS = 20;

function displayLooksFree(number) {
  return !existsSync(`/tmp/.X11-unix/X${number}`) && !existsSync(`/tmp/.X${number}-lock`);
}

// Several test files run at once, each with its own server: start the search at a
// random number so that they rarely race for the same one, and treat a server that
// exits at once (someone took the number first) as a reason to try the next.
export async function startXvfb({ width = 1280, height = 800, depth = 24 } = {}) {
  let number = FIRST_DISPLAY + Math.floor(Math.random() * DISPLAY_RANGE);
  const failures = [];
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1, number += 1) {
    if (!displayLooksFree(number)) continue;
    const display = `:${number}`;
    const server = startProcess(
      'Xvfb',
      [display, '-screen', '0', `${width}x${height}x${depth}`, '-nolisten', 'tcp', '-noreset'],
      { name: `Xvfb ${display}` },
    );
    try {
      await waitFor(
        async () => {
          if (server.exitInfo) throw new Error('Xvfb exited');
          const { code } = await runCommand('xdpyinfo', ['-display', display], { timeoutMs: 5_000 });
          return code === 0;
        },
        { timeoutMs: 20_000, intervalMs: 100, what: `Xvfb on ${display}` },
      );
      return { display, number, process: server, stop: () => server.stop() };
    } catch (error) {
      failures.push(`${display}: ${error.message}\n${server.stderr.slice(-500)}`);
      await server.stop({ timeoutMs: 3_000 });
    }
  }
  throw new Error(`could not start Xvfb:\n${failures.join('\n')}`);
}
