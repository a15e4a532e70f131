import { readdirSync, readFileSync } from 'node:fs';

// Reads the parts of /proc/<pid>/stat that identify a process. The start time
// (in clock ticks since boot) makes a pid+startTime pair unique, so a pid that the
// kernel has since handed to someone else is never mistaken for ours.
export function readProcStat(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  const close = text.lastIndexOf(')');
  const comm = text.slice(text.indexOf('(') + 1, close);
  const fields = text.slice(close + 2).split(' ');
  return { pid, comm, state: fields[0], ppid: Number(fields[1]), startTime: fields[19] };
}

export function isSameProcess({ pid, startTime }) {
  const stat = readProcStat(pid);
  return stat !== null && stat.startTime === startTime && stat.state !== 'Z';
}

function allProcStats() {
  const stats = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readProcStat(Number(name));
    if (stat) stats.push(stat);
  }
  return stats;
}

// Every live descendant of `rootPid` (not the root itself), found through the
// parent links at this instant.
export function descendantsOf(rootPid) {
  const byParent = new Map();
  for (const stat of allProcStats()) {
    if (!byParent.has(stat.ppid)) byParent.set(stat.ppid, []);
    byParent.get(stat.ppid).push(stat);
  }
  const found = [];
  const queue = [rootPid];
  while (queue.length) {
    for (const child of byParent.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

// User plus system CPU time in clock ticks (100 a second), 0 for a process gone.
export function cpuTicks(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// A "Field:   N kB" line of a /proc file, in kB; 0 once the process is gone.
export function procKb(path, field) {
  try {
    const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(path, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// Proportional set size in kB: shared pages are split among the processes that
// map them, so summing it over a process tree does not count shared libraries
// several times over.
export const pssKb = (pid) => procKb(`/proc/${pid}/smaps_rollup`, 'Pss');

// What a process of the tree is: the program itself, the engine's zygote, a
// renderer or another helper. A process forked from the zygote may still carry
// the zygote's arguments, so its parent tells: here the zygote forks renderers only.
function typeArgument(pid) {
  try {
    // The engine rewrites its processes' titles: the arguments may be one string.
    const match = /(?:^|[\s\0])--type=([^\s\0]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    return match ? match[1] : 'other';
  } catch {
    return 'gone';
  }
}

export function roleOf(stat, rootPid) {
  if (stat.pid === rootPid) return 'program';
  if (stat.ppid !== rootPid && typeArgument(stat.ppid) === 'zygote') return 'renderer';
  return typeArgument(stat.pid);
}
