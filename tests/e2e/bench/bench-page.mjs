// Prints the page's figures on the real program; asserts nothing.
//
//   memory        PSS of the program and all its descendants with the real page,
//                 window hidden and the nag loop polling, after a 20 s settle
//   CPU           the same tree's CPU time over 60 s in that state, as a share
//                 of one core
//   nag latency   from the poll that decides a nag (its get_idle_time request
//                 leaving the page) to the sound at the PulseAudio sink, and
//                 from the play_sound request to the sound
import { startEnvironment } from '../harness/environment.mjs';
import { installBridgeSpy } from '../harness/bridge-spy.mjs';
import { cpuTicks, descendantsOf, pssKb, readProcStat } from '../harness/proc-tree.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable, mainWindow, movePointer, sendCloseRequest } from '../harness/x11-windows.mjs';
import { chooseIdlePreset, startDashboard, startSinkRecorder } from '../page-session.mjs';

const SETTLE_MS = 20_000;
const CPU_WINDOW_MS = 60_000;
const NAGS = 5;
const TICKS_PER_SECOND = 100;

const treeOf = (pid) => [readProcStat(pid), ...descendantsOf(pid)].filter(Boolean);

async function hideWindow(session) {
  await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
  await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
}

async function memoryAndCpu(session) {
  const bonko = await startDashboard(session);
  try {
    await hideWindow(session);
    await sleep(SETTLE_MS);
    const rows = treeOf(bonko.pid).map((stat) => ({ pid: stat.pid, comm: stat.comm, kb: pssKb(stat.pid) }));
    const totalKb = rows.reduce((sum, row) => sum + row.kb, 0);
    console.log(`memory (real page, window hidden, loop polling, ${SETTLE_MS / 1000} s settle)`);
    for (const row of rows) console.log(`  ${row.comm.padEnd(16)} pid ${String(row.pid).padEnd(8)} ${(row.kb / 1024).toFixed(1)} MB`);
    console.log(`  total PSS ${(totalKb / 1024).toFixed(1)} MB over ${rows.length} processes (goal: at most 90 MB)`);

    const tree = treeOf(bonko.pid);
    const before = tree.map((stat) => cpuTicks(stat.pid));
    const started = Date.now();
    await sleep(CPU_WINDOW_MS);
    const used = tree.map((stat, index) => cpuTicks(stat.pid) - before[index]);
    const seconds = (Date.now() - started) / 1000;
    const share = (ticks) => `${((ticks / TICKS_PER_SECOND / seconds) * 100).toFixed(3)} %`;
    console.log(`CPU (window hidden, loop polling, ${seconds.toFixed(0)} s, share of one core)`);
    tree.forEach((stat, index) => console.log(`  ${stat.comm.padEnd(16)} pid ${String(stat.pid).padEnd(8)} ${share(used[index])}`));
    const total = used.reduce((sum, ticks) => sum + ticks, 0);
    console.log(`  total ${share(total)} over ${tree.length} processes (goal: at most 0.2 %)`);
  } finally {
    await bonko.stop();
  }
}

// Each nag is set up the same way: input, a 10 s threshold, no input until the
// nag's sound arrives at the sink, then input again to start the next period.
async function nagLatency(session) {
  const bonko = await startDashboard(session);
  const sink = await startSinkRecorder(session);
  try {
    await movePointer(session.display, 10, 10);
    await chooseIdlePreset(bonko.page, '10s');
    await hideWindow(session);
    const spy = await installBridgeSpy(bonko.page);
    const fromPoll = [];
    const fromPlay = [];
    for (let i = 0; i < NAGS; i += 1) {
      await movePointer(session.display, 10 + i, 10);
      const seen = (await spy.calls()).length;
      const mark = sink.mark();
      const play = await waitFor(
        async () => (await spy.calls()).slice(seen).find((call) => call.operation === 'play_sound'),
        { timeoutMs: 30_000, intervalMs: 5, what: 'a nag' },
      );
      // The page's clock and ours are the same machine's wall clock.
      await sink.waitForSound(mark);
      const heardAt = Date.now();
      const calls = (await spy.calls()).slice(seen);
      const poll = calls.filter((call) => call.operation === 'get_idle_time' && call.at <= play.at).at(-1);
      fromPoll.push(heardAt - poll.at);
      fromPlay.push(heardAt - play.at);
      await sleep(2_500);
    }
    const list = (values) => values.map((value) => `${value} ms`).join(', ');
    console.log(`nag latency (window hidden, ${NAGS} nags; sink read with 20 ms capture latency, polled every 20 ms)`);
    console.log(`  deciding poll -> sound at sink: ${list(fromPoll)} (goal: at most 50 ms)`);
    console.log(`  play_sound    -> sound at sink: ${list(fromPlay)}`);
  } finally {
    await sink.stop();
    await bonko.stop();
  }
}

const session = await startEnvironment();
try {
  await memoryAndCpu(session);
  await nagLatency(session);
} finally {
  await session.stop();
}
