import { spawn } from 'node:child_process';
import { onEmergency } from './emergency-cleanup.mjs';
import { descendantsOf, isSameProcess, readProcStat } from './proc-tree.mjs';
import { raceTimeout, sleep, waitFor } from './wait.mjs';

const OUTPUT_LIMIT = 4 * 1024 * 1024;
const running = new Set();

// Everything the harness starts goes through here, so that whatever happens to a
// test, each process is stopped by its own pid (and its descendants by theirs)
// and nothing else on the machine is ever signalled.
// binaryStdout: keep stdout as Buffers in `stdoutChunks` (for raw audio and the
// like) instead of text in `stdout`.
export function startProcess(file, args = [], { env = process.env, cwd, name = file, binaryStdout = false } = {}) {
  const child = spawn(file, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  const managed = {
    name,
    child,
    pid: child.pid,
    startTime: child.pid ? readProcStat(child.pid)?.startTime : undefined,
    stdout: '',
    stdoutChunks: [],
    stderr: '',
    exitInfo: null,
    exited: null,
    stop: (options) => stopProcess(managed, options),
    output: () => `--- ${name} stdout ---\n${managed.stdout}\n--- ${name} stderr ---\n${managed.stderr}`,
    waitForOutput: (pattern, options) => waitForOutput(managed, pattern, options),
  };
  const append = (key) => (chunk) => {
    if (managed[key].length < OUTPUT_LIMIT) managed[key] += chunk;
  };
  if (binaryStdout) child.stdout.on('data', (chunk) => managed.stdoutChunks.push(chunk));
  else child.stdout.setEncoding('utf8').on('data', append('stdout'));
  child.stderr.setEncoding('utf8').on('data', append('stderr'));
  managed.exited = new Promise((resolveExit) => {
    child.on('error', (error) => {
      managed.exitInfo ??= { code: null, signal: null, error };
      running.delete(managed);
      resolveExit(managed.exitInfo);
    });
    // Descendants inherit the output pipes, so 'close' can come long after the
    // exit (or never, while one of them lives on). Wait for it only briefly,
    // to have the output complete in the usual case.
    child.on('exit', (code, signal) => {
      managed.exitInfo ??= { code, signal, error: null };
      running.delete(managed);
      const drained = new Promise((resolveDrain) => child.once('close', resolveDrain));
      raceTimeout(drained, 1_000).then(() => resolveExit(managed.exitInfo));
    });
  });
  if (child.pid) running.add(managed);
  return managed;
}

async function waitForOutput(managed, pattern, { timeoutMs = 30_000, stream = 'stdout' } = {}) {
  return waitFor(
    () => {
      const match = managed[stream].match(pattern);
      if (match) return match;
      if (managed.exitInfo) {
        throw new Error(`${managed.name} exited (${describeExit(managed.exitInfo)})\n${managed.output()}`);
      }
      return null;
    },
    { timeoutMs, intervalMs: 50, what: `${pattern} from ${managed.name}` },
  ).catch((error) => {
    throw new Error(`${error.message}\n${managed.output()}`);
  });
}

export function describeExit({ code, signal, error }) {
  if (error) return `failed to start: ${error.message}`;
  return signal ? `signal ${signal}` : `exit code ${code}`;
}

function signalIfStillOurs(processRef, signal) {
  if (!isSameProcess(processRef)) return false;
  try {
    process.kill(processRef.pid, signal);
    return true;
  } catch {
    return false;
  }
}

// Sends `signal`, waits for the exit, escalates to SIGKILL after `timeoutMs`, then
// makes sure no descendant outlives its parent (QtWebEngine's helper processes
// normally follow their browser process on their own).
async function stopProcess(managed, { signal = 'SIGTERM', timeoutMs = 15_000 } = {}) {
  if (managed.exitInfo) return managed.exitInfo;
  const family = managed.pid ? descendantsOf(managed.pid) : [];
  signalIfStillOurs(managed, signal);
  const timedOut = Symbol('timed out');
  let outcome = await raceTimeout(managed.exited, timeoutMs, timedOut);
  if (outcome === timedOut) {
    signalIfStillOurs(managed, 'SIGKILL');
    outcome = await managed.exited;
    outcome = { ...outcome, killedAfterTimeout: true };
  }
  await reapDescendants(family);
  return outcome;
}

async function reapDescendants(family) {
  const alive = () => family.filter(isSameProcess);
  if (!alive().length) return;
  await sleep(500);
  for (const member of alive()) signalIfStillOurs(member, 'SIGTERM');
  try {
    await waitFor(() => alive().length === 0, { timeoutMs: 3_000, intervalMs: 100 });
  } catch {
    for (const member of alive()) signalIfStillOurs(member, 'SIGKILL');
  }
}

// Stops everything still running, newest first, so that clients go before the
// servers they talk to.
export async function stopAllProcesses() {
  for (const managed of [...running].reverse()) {
    await stopProcess(managed, { timeoutMs: 5_000 });
  }
}

function killAllNow() {
  for (const managed of [...running].reverse()) {
    const family = descendantsOf(managed.pid);
    signalIfStillOurs(managed, 'SIGKILL');
    for (const member of family) signalIfStillOurs(member, 'SIGKILL');
  }
  running.clear();
}

// Last line of defence when a test process is torn down without running its
// `after` hooks: only pids this process started, and their descendants.
onEmergency(killAllNow);
