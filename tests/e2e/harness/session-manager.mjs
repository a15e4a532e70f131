import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { harnessDir } from './paths.mjs';
import { startProcess } from './processes.mjs';

// The stand-in session manager (session-manager.c), built into `root` and
// started. Its output lines tell what its client did; `saveForShutdown` and
// `endSession` are the two steps of a log-out.
export async function startSessionManager(root) {
  const binary = join(root, 'session-manager');
  execFileSync('cc', ['-O1', '-o', binary, join(harnessDir, 'session-manager.c'), '-lSM', '-lICE']);
  const manager = startProcess(binary, [], { env: { PATH: process.env.PATH }, name: 'session-manager' });
  const [, address] = await manager.waitForOutput(/^listening (\S+)$/m);
  return {
    address,
    output: () => manager.stdout,
    waitFor: (pattern) => manager.waitForOutput(pattern),
    saveForShutdown: () => process.kill(manager.pid, 'SIGUSR1'),
    endSession: () => process.kill(manager.pid, 'SIGUSR2'),
    stop: () => manager.stop(),
  };
}
