import { execFile } from 'node:child_process';

// Runs a short-lived helper command (xdotool, xwininfo, pactl...) and resolves
// with its output; never throws, so callers decide what a failure means.
export function runCommand(file, args, { env = process.env, timeoutMs = 15_000, input } = {}) {
  return new Promise((resolveRun) => {
    const child = execFile(
      file,
      args,
      { env, timeout: timeoutMs, maxBuffer: 16 * 1024 * 1024, encoding: 'utf8' },
      (error, stdout, stderr) => {
        const code = error ? (typeof error.code === 'number' ? error.code : -1) : 0;
        resolveRun({ code, stdout, stderr, error: error ?? null });
      },
    );
    if (input !== undefined) child.stdin.end(input);
  });
}
