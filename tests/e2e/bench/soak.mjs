// Runs the real program hidden in the tray for a while, nagging at a 10 s
// threshold with repeat on (the pointer never moves, so every 10 s another nag),
// and samples its process tree every minute: PSS, CPU, open file descriptors and
// threads. Prints a table and the growth per hour of each figure; asserts nothing.
//
//   node bench/soak.mjs [minutes]      (scripts/soak.sh)
import { readdirSync } from 'node:fs';
import { startEnvironment } from '../harness/environment.mjs';
import { cpuTicks, descendantsOf, pssKb, readProcStat } from '../harness/proc-tree.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable, mainWindow, movePointer, sendCloseRequest } from '../harness/x11-windows.mjs';
import { chooseIdlePreset, dashboardTexts, startDashboard } from '../page-session.mjs';
import { anonKb } from './process-usage.mjs';

const minutes = Number(process.argv[2] ?? 30);
const SAMPLE_MS = 60_000;
const TICKS_PER_SECOND = 100;

const treePids = (pid) => [readProcStat(pid), ...descendantsOf(pid)].filter(Boolean).map((stat) => stat.pid);


const count = (dir) => {
  try {
    return readdirSync(dir).length;
  } catch {
    return 0;
  }
};

function sample(rootPid) {
  const pids = treePids(rootPid);
  return {
    pssMb: pids.reduce((sum, pid) => sum + pssKb(pid), 0) / 1024,
    programPssMb: pssKb(rootPid) / 1024,
    anonMb: pids.reduce((sum, pid) => sum + anonKb(pid), 0) / 1024,
    programAnonMb: anonKb(rootPid) / 1024,
    ticks: pids.reduce((sum, pid) => sum + cpuTicks(pid), 0),
    fds: count(`/proc/${rootPid}/fd`),
    threads: count(`/proc/${rootPid}/task`),
    processes: pids.length,
  };
}

const session = await startEnvironment();
let bonko;
try {
  bonko = await startDashboard(session);
  await movePointer(session.display, 30, 30);
  await chooseIdlePreset(bonko.page, '10s');
  await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
  await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });

  console.log(`soak: ${minutes} min hidden, 10 s threshold, repeat on; one sample a minute`);
  console.log('  min  total PSS MB  program PSS MB  total anon MB  program anon MB  CPU % (last min)  fds  threads  processes  nags');
  const rows = [];
  let last = sample(bonko.pid);
  const started = Date.now();
  for (let minute = 1; minute <= minutes; minute += 1) {
    await sleep(started + minute * SAMPLE_MS - Date.now());
    const now = sample(bonko.pid);
    const cpu = ((now.ticks - last.ticks) / TICKS_PER_SECOND / (SAMPLE_MS / 1000)) * 100;
    const nags = (await dashboardTexts(bonko.page)).nags;
    rows.push({ minute, ...now, cpu });
    console.log(
      `  ${String(minute).padStart(3)}  ${now.pssMb.toFixed(1).padStart(12)}  ${now.programPssMb.toFixed(1).padStart(14)}` +
        `  ${now.anonMb.toFixed(1).padStart(13)}  ${now.programAnonMb.toFixed(1).padStart(15)}` +
        `  ${cpu.toFixed(2).padStart(16)}  ${String(now.fds).padStart(3)}  ${String(now.threads).padStart(7)}` +
        `  ${String(now.processes).padStart(9)}  ${String(nags).padStart(4)}`,
    );
    last = now;
  }
  if (rows.length >= 3) {
    // Least-squares slope over the run after the first minute's warm-up, per hour.
    const fit = (key) => {
      const points = rows.slice(1);
      const n = points.length;
      const mx = points.reduce((s, r) => s + r.minute, 0) / n;
      const my = points.reduce((s, r) => s + r[key], 0) / n;
      const sxy = points.reduce((s, r) => s + (r.minute - mx) * (r[key] - my), 0);
      const sxx = points.reduce((s, r) => s + (r.minute - mx) ** 2, 0);
      return (sxy / sxx) * 60;
    };
    console.log('growth per hour (least squares over minutes 2..end):');
    console.log(`  total PSS ${fit('pssMb').toFixed(2)} MB, program PSS ${fit('programPssMb').toFixed(2)} MB,` +
      ` total anon ${fit('anonMb').toFixed(2)} MB, program anon ${fit('programAnonMb').toFixed(2)} MB,` +
      ` CPU ${fit('cpu').toFixed(3)} points, fds ${fit('fds').toFixed(2)}, threads ${fit('threads').toFixed(2)}`);
  }
} finally {
  await bonko?.stop();
  await session.stop();
}
