// Prints the detectors' figures; asserts nothing. Runs the real program in the
// same private session as the end-to-end tests, with the fifo microphone fed in
// real time (room noise, and claps when asked).
//
//   clap -> sound at the sink   a clap written into the microphone's fifo until the
//                               program's sound shows at the null sink's monitor;
//                               median and worst of CLAPS claps, each after the
//                               last sound has ended
//   CPU                         the program's own CPU time (all its threads, not
//                               the web engine's processes) over MEASURE_MS, with
//                               slap detection off and on (at a sensitivity the
//                               room noise never reaches), the microphone open
//                               and fed either way
//
//   node tests/e2e/bench/bench-detectors.mjs     (BONKO_BINARY=... for another build)
import { readFileSync } from 'node:fs';
import { startEnvironment } from '../harness/environment.mjs';
import { clapSamples } from '../harness/microphone-feed.mjs';
import { startSinkListener } from '../harness/sink-listener.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable } from '../harness/x11-windows.mjs';

const CLAPS = 15;
const MEASURE_MS = 20_000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function cpuSeconds(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in USER_HZ
}

async function cpuPercent(pid, ms) {
  const cpuBefore = cpuSeconds(pid);
  const started = performance.now();
  await sleep(ms);
  return ((cpuSeconds(pid) - cpuBefore) / ((performance.now() - started) / 1000)) * 100;
}

const session = await startEnvironment();
const feed = session.microphone;
const sink = startSinkListener(session);
const bonko = await session.launchBonko();
try {
  await bonko.bridgeReady();
  await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
  const config = (micEnabled, micSensitivity) => ({
    micEnabled,
    micSensitivity,
    usbEnabled: false,
    sounds: [{ id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' }],
  });

  await bonko.invoke('set_feature_config', config(false, 0.5));
  await sleep(2_000);
  const cpuOff = await cpuPercent(bonko.process.pid, MEASURE_MS);
  await bonko.invoke('set_feature_config', config(true, 0.99));
  await sleep(2_000);
  const cpuOn = await cpuPercent(bonko.process.pid, MEASURE_MS);

  await bonko.invoke('set_feature_config', config(true, 0.5));
  const latencies = [];
  for (let clap = 0; clap < CLAPS; clap += 1) {
    await sink.quiet();
    const written = await feed.queue(clapSamples());
    latencies.push((await sink.soundStart()) - written);
  }

  console.log(`clap -> sound at the sink: median ${median(latencies).toFixed(1)} ms, worst ${Math.max(...latencies).toFixed(1)} ms (${CLAPS} claps)`);
  console.log(`CPU of the program, microphone open and fed: detection off ${cpuOff.toFixed(2)} %, on ${cpuOn.toFixed(2)} % of one core`);
} finally {
  await sink.stop();
  await bonko.stop();
  await session.stop();
}
