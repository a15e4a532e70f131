// Prints the foundation's figures; asserts nothing. Runs the real program in the
// same private session as the end-to-end tests.
//
//   bridge round trip   1000 sequential get_idle_time calls from the page
//   start-up            process spawn -> the page's DOMContentLoaded, 5 warm starts
//   memory              PSS of the program and all its descendants, window hidden
//                       and page idle, after a 10 s settle
import { startEnvironment } from '../harness/environment.mjs';
import { descendantsOf, pssKb, readProcStat } from '../harness/proc-tree.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from '../harness/x11-windows.mjs';

const ROUND_TRIPS = 1000;
const WARM_STARTS = 5;
const SETTLE_MS = 10_000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const ms = (value) => `${value.toFixed(3)} ms`;

async function bridgeRoundTrip(session) {
  const bonko = await session.launchBonko();
  try {
    await bonko.bridgeReady();
    const durations = await bonko.page.evaluate(async (count) => {
      const backend = window.__bonkoBackend;
      for (let i = 0; i < 20; i += 1) await backend.invoke('get_idle_time', {});
      const times = [];
      for (let i = 0; i < count; i += 1) {
        const started = performance.now();
        await backend.invoke('get_idle_time', {});
        times.push(performance.now() - started);
      }
      return times;
    }, ROUND_TRIPS);
    const mean = durations.reduce((sum, value) => sum + value, 0) / durations.length;
    console.log(`bridge round trip (get_idle_time x${ROUND_TRIPS}, sequential, timed in the page)`);
    console.log(`  mean ${ms(mean)}  p95 ${ms(percentile(durations, 95))}  max ${ms(Math.max(...durations))}`);
  } finally {
    await bonko.stop();
  }
}

// Spawn time is taken just before the spawn; the page's DOMContentLoaded is its
// navigation timing moved onto the wall clock through performance.timeOrigin.
async function startToDomContentLoaded(session) {
  const bonko = await session.launchBonko();
  try {
    const loadedAt = await bonko.page.waitForFunction(
      () => {
        const [navigation] = performance.getEntriesByType('navigation');
        return navigation && navigation.domContentLoadedEventEnd > 0
          ? performance.timeOrigin + navigation.domContentLoadedEventEnd
          : null;
      },
      null,
      { polling: 50, timeout: 60_000 },
    );
    return (await loadedAt.jsonValue()) - bonko.spawnedAt;
  } finally {
    await bonko.stop();
  }
}

async function startUp(session) {
  // The first start creates the profile on disk; the measured ones find it.
  const cold = await startToDomContentLoaded(session);
  const warm = [];
  for (let i = 0; i < WARM_STARTS; i += 1) warm.push(await startToDomContentLoaded(session));
  console.log('start-up (spawn -> DOMContentLoaded)');
  console.log(`  first start (new profile) ${cold.toFixed(0)} ms`);
  console.log(`  warm starts ${warm.map((value) => `${value.toFixed(0)} ms`).join(', ')}`);
  console.log(`  warm median ${median(warm).toFixed(0)} ms`);
}

async function memory(session) {
  const bonko = await session.launchBonko();
  try {
    await bonko.bridgeReady();
    await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
    await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
    await sleep(SETTLE_MS);
    const processes = [readProcStat(bonko.pid), ...descendantsOf(bonko.pid)].filter(Boolean);
    const rows = processes.map((stat) => ({ pid: stat.pid, comm: stat.comm, kb: pssKb(stat.pid) }));
    const totalKb = rows.reduce((sum, row) => sum + row.kb, 0);
    console.log(`memory (window hidden, page idle, ${SETTLE_MS / 1000} s settle)`);
    for (const row of rows) console.log(`  ${row.comm.padEnd(16)} pid ${String(row.pid).padEnd(8)} ${(row.kb / 1024).toFixed(1)} MB`);
    console.log(`  total PSS ${(totalKb / 1024).toFixed(1)} MB over ${rows.length} processes`);
  } finally {
    await bonko.stop();
  }
}

const session = await startEnvironment();
try {
  await bridgeRoundTrip(session);
  await startUp(session);
  await memory(session);
} finally {
  await session.stop();
}
