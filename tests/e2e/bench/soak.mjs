// Runs the real program hidden in the tray for hours, nagging at a 10 s threshold
// with repeat on (the pointer never moves, so every 10 s another nag), opens the
// window from the tray and closes it again at even intervals, and samples the
// whole process tree every minute: PSS and anonymous memory (total and per
// process), CPU, threads and open file descriptors. Prints the samples and the
// growth per hour of each figure, fitted by least squares to the minutes after
// the warm-up; asserts nothing. Nothing is attached to the engine while it runs:
// the program runs with no debugging port, and the nag count comes from
// `bonko --status`, as a status bar would read it.
//
//   node bench/soak.mjs [minutes=120] [shows=20] [warm-up minutes=20]   (scripts/soak.sh)
import { readdirSync } from 'node:fs';
import { startEnvironment } from '../harness/environment.mjs';
import { cpuTicks } from '../harness/proc-tree.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable, mainWindow, movePointer, sendCloseRequest } from '../harness/x11-windows.mjs';
import { chooseIdlePreset, clickTrayIcon, startDashboard } from '../page-session.mjs';
import { memoryNow } from './process-usage.mjs';

const minutes = Number(process.argv[2] ?? 120);
const shows = Number(process.argv[3] ?? 20);
const warmUp = Number(process.argv[4] ?? 20);
const SAMPLE_MS = 60_000;
const TICKS_PER_SECOND = 100;
const SHOWN_MS = 3_000;

const count = (dir) => {
  try {
    return readdirSync(dir).length;
  } catch {
    return 0;
  }
};

function sample(rootPid) {
  const memory = memoryNow(rootPid);
  const pids = memory.processes.map((entry) => entry.pid);
  const byRole = (role, key) =>
    memory.processes.filter((entry) => entry.role === role).reduce((sum, entry) => sum + entry[key], 0);
  return {
    pssMb: memory.pssMb,
    anonMb: memory.anonMb,
    pssAnonMb: memory.pssAnonMb,
    programAnonMb: byRole('program', 'anonMb'),
    rendererAnonMb: byRole('renderer', 'anonMb'),
    zygoteAnonMb: byRole('zygote', 'anonMb'),
    ticks: pids.reduce((sum, pid) => sum + cpuTicks(pid), 0),
    fds: pids.reduce((sum, pid) => sum + count(`/proc/${pid}/fd`), 0),
    threads: pids.reduce((sum, pid) => sum + count(`/proc/${pid}/task`), 0),
    processes: pids.length,
  };
}

async function nagsToday(session) {
  const started = session.spawnBonko({ args: ['--status'] });
  const exit = await started.exited;
  if (exit.code !== 0) return '?';
  try {
    return JSON.parse(started.stdout).nagsToday ?? '?';
  } catch {
    return '?';
  }
}

async function showAndHide(session) {
  await clickTrayIcon(session);
  await waitFor(() => isMainWindowViewable(session.display), { timeoutMs: 60_000, what: 'the window' });
  await sleep(SHOWN_MS);
  await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
  await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
}

// Least-squares slope of `key` against the minute, per hour, over `rows`.
function growthPerHour(rows, key) {
  const n = rows.length;
  const mx = rows.reduce((s, r) => s + r.minute, 0) / n;
  const my = rows.reduce((s, r) => s + r[key], 0) / n;
  const sxy = rows.reduce((s, r) => s + (r.minute - mx) * (r[key] - my), 0);
  const sxx = rows.reduce((s, r) => s + (r.minute - mx) ** 2, 0);
  return (sxy / sxx) * 60;
}

const COLUMNS = [
  ['PSS', 'pssMb', 1],
  ['anon', 'anonMb', 1],
  ['PssAnon', 'pssAnonMb', 1],
  ['prog anon', 'programAnonMb', 1],
  ['rend anon', 'rendererAnonMb', 1],
  ['zyg anon', 'zygoteAnonMb', 1],
  ['CPU %', 'cpu', 2],
  ['fds', 'fds', 0],
  ['threads', 'threads', 0],
  ['procs', 'processes', 0],
];

const session = await startEnvironment();
let bonko;
try {
  // The threshold is chosen through the page once and kept by it; the measured
  // run then starts as at log-in, in the tray, with no debugging port.
  const setUp = await startDashboard(session);
  await chooseIdlePreset(setUp.page, '10s');
  await setUp.stop();
  await movePointer(session.display, 30, 30);
  bonko = session.spawnBonko({ args: ['--minimized'] });
  await sleep(15_000); // start-up and the splash

  const showEvery = shows > 0 ? Math.max(1, Math.floor(minutes / shows)) : Infinity;
  console.log(`soak: ${minutes} min hidden, 10 s threshold, repeat on; shown and hidden ${shows} times` +
    ` (every ${showEvery} min); one sample a minute; growth fitted from minute ${warmUp}`);
  console.log(`  min ${COLUMNS.map(([title]) => title.padStart(9)).join(' ')}  nags  shown`);
  const rows = [];
  let last = sample(bonko.pid);
  let shown = 0;
  const started = Date.now();
  for (let minute = 1; minute <= minutes; minute += 1) {
    await sleep(started + minute * SAMPLE_MS - Date.now());
    const now = sample(bonko.pid);
    const cpu = ((now.ticks - last.ticks) / TICKS_PER_SECOND / (SAMPLE_MS / 1000)) * 100;
    const row = { minute, ...now, cpu };
    rows.push(row);
    const cells = COLUMNS.map(([, key, digits]) => row[key].toFixed(digits).padStart(9)).join(' ');
    console.log(`  ${String(minute).padStart(3)} ${cells}  ${String(await nagsToday(session)).padStart(4)}  ${String(shown).padStart(5)}`);
    last = sample(bonko.pid);
    if (shown < shows && minute % showEvery === 0) {
      await showAndHide(session);
      shown += 1;
    }
  }
  const fitted = rows.filter((row) => row.minute >= warmUp);
  if (fitted.length >= 3) {
    console.log(`growth per hour (least squares over minutes ${warmUp}..${minutes}):`);
    console.log('  ' + COLUMNS.map(([title, key]) => `${title} ${growthPerHour(fitted, key).toFixed(2)}`).join(', '));
    const first = fitted[0];
    const final = fitted[fitted.length - 1];
    console.log(`  anon from minute ${first.minute} to ${final.minute}: ${first.anonMb.toFixed(1)} -> ${final.anonMb.toFixed(1)} MB`);
  }
} finally {
  await bonko?.stop();
  await session.stop();
}
