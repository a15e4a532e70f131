// What a process tree costs: CPU per thread between two snapshots, and memory
// per process (PSS, and anonymous memory, which file-page eviction on a loaded
// machine does not move).
import { readdirSync, readFileSync } from 'node:fs';
import { descendantsOf, procKb, pssKb, readProcStat, roleOf } from '../harness/proc-tree.mjs';
import { sleep } from '../harness/wait.mjs';

// A thread's time on a processor, in ms, as the scheduler counts it in
// nanoseconds: the 10 ms clock ticks of /proc/<pid>/stat are each a ninth of what
// 0.15 % of a core allows in a minute.
function threadCpuMs(pid, tid) {
  try {
    const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const onCpuNs = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
    return { comm, ms: onCpuNs / 1e6 };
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
      const thread = threadCpuMs(process.pid, tid);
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
  const percent = (ms) => (ms / 1000 / seconds) * 100;
  const threads = [...after.threads].map(([tid, thread]) => ({
    tid,
    ...thread,
    percent: percent(thread.ms - (before.threads.get(tid)?.ms ?? 0)),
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
export const anonKb = (pid) => procKb(`/proc/${pid}/status`, 'RssAnon');

// Anonymous memory in kB with each page shared between processes split among
// them. The engine's renderer is forked from its zygote and shares the pages the
// dynamic loader wrote into the engine's library (some 5 MB): summed RssAnon
// counts those once per process, this counts them once.
export const pssAnonKb = (pid) => procKb(`/proc/${pid}/smaps_rollup`, 'Pss_Anon');

// PSS and anonymous memory of each process of the tree, in MB.
export function memoryNow(rootPid) {
  const processes = treeOf(rootPid).map((stat) => ({
    pid: stat.pid,
    comm: stat.comm,
    role: roleOf(stat, rootPid),
    pssMb: pssKb(stat.pid) / 1024,
    anonMb: anonKb(stat.pid) / 1024,
    pssAnonMb: pssAnonKb(stat.pid) / 1024,
  }));
  const sum = (key) => processes.reduce((total, entry) => total + entry[key], 0);
  return { processes, pssMb: sum('pssMb'), anonMb: sum('anonMb'), pssAnonMb: sum('pssAnonMb') };
}
