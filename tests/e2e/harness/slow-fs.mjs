import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { harnessDir } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

// Why the slow file system cannot be had here, or null when it can: it needs
// root (a mount namespace of its own, /dev/fuse) and libfuse3.
export function slowFsMissing() {
  if (process.getuid?.() !== 0) return 'needs root, for a FUSE mount in a private mount namespace';
  try {
    execFileSync('pkg-config', ['--exists', 'fuse3']);
  } catch {
    return 'libfuse3 is not installed';
  }
  return null;
}

// The slow file system (slow-fs.c), built into `root` and mounted at
// `root/slow-mount` in a mount namespace of its own, serving `file` as
// `slow.wav`, answering every question about it after `delayMs`, and as
// `late.wav`, after a tenth of that. Only
// programs started through `runVia` see the mount; stop() ends the file system
// by its pid (at once, unanswered questions and all), which takes the namespace
// with it.
export async function startSlowFs(root, file, { delayMs }) {
  const binary = join(root, 'slow-fs');
  const flags = (option) => execFileSync('pkg-config', [option, 'fuse3'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O1', ...flags('--cflags'), '-o', binary, join(harnessDir, 'slow-fs.c'), ...flags('--libs')]);
  const mountPoint = join(root, 'slow-mount');
  mkdirSync(mountPoint, { recursive: true });
  // unshare execs the file system in place, so the pid is its own.
  const fs = startProcess('unshare', ['--mount', '--propagation', 'private', binary, file, String(delayMs), mountPoint], {
    name: 'slow-fs',
  });
  await waitFor(
    () => {
      if (fs.exitInfo) throw new Error(`slow-fs ended\n${fs.output()}`);
      return readFileSync(`/proc/${fs.pid}/mountinfo`, 'utf8').includes(` ${mountPoint} `);
    },
    { timeoutMs: 10_000, intervalMs: 20, what: 'the slow mount' },
  );
  const count = (pattern) => (fs.stdout.match(pattern) ?? []).length;
  return {
    file: join(mountPoint, 'slow.wav'),
    lateFile: join(mountPoint, 'late.wav'),
    runVia: ['nsenter', `--mount=/proc/${fs.pid}/ns/mnt`, '--'],
    // How many questions it has been asked, and answered, so far: about either
    // file or the one named ('slow.wav', 'late.wav'), of any kind or the one
    // named ('getattr', 'open', 'read').
    asked: (name = '', what = '\\S+') => count(new RegExp(`^asked ${what} /\\S*${name}$`, 'gm')),
    answered: (name = '', what = '\\S+') => count(new RegExp(`^answered ${what} /\\S*${name}$`, 'gm')),
    waitForOutput: fs.waitForOutput,
    // From now on no read is answered (slow-fs.c).
    stopAnsweringReads: () => process.kill(fs.pid, 'SIGUSR1'),
    // A question left unanswered holds its asker until the file system ends.
    stop: () => fs.stop({ signal: 'SIGKILL' }),
  };
}
