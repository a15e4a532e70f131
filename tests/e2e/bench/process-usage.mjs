// What a process tree costs: CPU per thread between two snapshots, and memory
// per process (PSS, and anonymous memory, which file-page eviction on a loaded
// machine does not move).
import { readdirSync, readFileSync } from 'node:fs';
import { descendantsOf, pssKb, readProcStat } from '../harness/proc-tree.mjs';
import { sleep } from '../harness/wait.mjs';

const TICKS_PER_SECOND = 100;

function threadTicks(pid, tid) {
  try {
    const text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
    const comm = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { comm, ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null;
  }
}

function listDir(path) {
  try {
    return readdirSync(path);
  } catch {
    return [];
  }
}

const treeOf = (rootPid) => [readProcStat(rootPid), ...descendantsOf(rootPid)].filter(Boolean);

// Every thread of the tree, keyed by tid, with its process's name.
function snapshot(rootPid) {
  const threads = new Map();
  for (const process of treeOf(rootPid)) {
    for (const tid of listDir(`/proc/${process.pid}/task`)) {
      const thread = threadTicks(process.pid, tid);
      if (thread) threads.set(tid, { ...thread, pid: process.pid, process: process.comm });
    }
  }
  return { at: performance.now(), threads };
}

// CPU of the tree over `ms`, as a share of one core: the total, per process and
// the busiest threads. Threads that started meanwhile count from zero.
export async function cpuOver(rootPid, ms) {
  const before = snapshot(rootPid);
  await sleep(ms);
  const after = snapshot(rootPid);
  const seconds = (after.at - before.at) / 1000;
  const percent = (ticks) => (ticks / TICKS_PER_SECOND / seconds) * 100;
  const threads = [...after.threads].map(([tid, thread]) => ({
    tid,
    ...thread,
    percent: percent(thread.ticks - (before.threads.get(tid)?.ticks ?? 0)),
  }));
  const processes = new Map();
  for (const thread of threads) {
    const entry = processes.get(thread.pid) ?? { pid: thread.pid, comm: thread.process, percent: 0 };
    entry.percent += thread.percent;
    processes.set(thread.pid, entry);
  }
  return {
    seconds,
    total: threads.reduce((sum, thread) => sum + thread.percent, 0),
    processes: [...processes.values()],
    busiest: threads.filter((thread) => thread.percent > 0).sort((a, b) => b.percent - a.percent),
  };
}

// Anonymous resident memory (heap, stacks) in kB: unlike PSS it does not swing
// with the file pages the system evicts and reads back, so it is the figure a
// leak moves.
export function anonKb(pid) {
  try {
    const match = /^RssAnon:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// Anonymous memory in kB with each page shared between processes split among
// them. The engine's renderer is forked from its zygote and shares the pages the
// dynamic loader wrote into the engine's library (some 5 MB): summed RssAnon
// counts those once per process, this counts them once.
export function pssAnonKb(pid) {
  try {
    const match = /^Pss_Anon:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// What a process of the tree is: the program itself, or the engine's zygote,
// renderer or another helper (by its --type= argument).
export function roleOf(pid, rootPid) {
  if (pid === rootPid) return 'program';
  try {
    // The engine rewrites its processes' titles: the arguments may be one string.
    const match = /(?:^|[\s\0])--type=([^\s\0]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    return match ? match[1] : 'other';
  } catch {
    return 'gone';
  }
}

// PSS and anonymous memory of each process of the tree, in MB.
export function memoryNow(rootPid) {
  const processes = treeOf(rootPid).map((stat) => ({
    pid: stat.pid,
    comm: stat.comm,
    role: roleOf(stat.pid, rootPid),
    pssMb: pssKb(stat.pid) / 1024,
    anonMb: anonKb(stat.pid) / 1024,
    pssAnonMb: pssAnonKb(stat.pid) / 1024,
  }));
  const sum = (key) => processes.reduce((total, entry) => total + entry[key], 0);
  return { processes, pssMb: sum('pssMb'), anonMb: sum('anonMb'), pssAnonMb: sum('pssAnonMb') };
}
