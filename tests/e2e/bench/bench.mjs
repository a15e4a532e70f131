// Bonko's benchmark: runs the real program in the end-to-end tests' private
// session and prints every figure, then one table of them against their goals.
// Asserts nothing; the figures mean most on a quiet machine.
//
//   node bench/bench.mjs [section,...]      (scripts/bench.sh; all sections by default)
//
//   start   process spawn -> the page's DOMContentLoaded: 1 start on a new profile, 5 warm
//   bridge  1000 sequential get_idle_time round trips, timed in the page
//   rest    started in the tray as at log-in, no debugging port, nothing attached: CPU
//           over 60 s with slap detection off; then opened from the tray (30 s), closed
//           to the tray (30 s), and closed again after five more shows (30 s). Then a
//           start driven through the page over the debugging port (the client detached
//           while measuring, the port open): CPU over 30 s with slap detection off and
//           on (a clocked microphone: a null sink's monitor). PSS and anonymous memory
//           per process in each state (file pages the machine evicts make PSS swing
//           under load: anonymous memory is beside it).
//   sound   play_sound answered -> first loud 10 ms at the sink (20 plays of a built-in
//           MP3), stop_sound answered -> the sink's last loud 10 ms of a tone (20 stops)
//   clap    a clap written into the fifo microphone -> the program's sound at the sink
//           (15 claps), window hidden
//   store   100 changes to the durable store as the page sends them (store_values), each
//           answered once it is on disk (fsync'd and renamed into place), with a year of
//           history in the store; the time on the main thread is that less a bare round trip
//   loudness  measuring a minute of audio (bonko_loudness_bench, beside the unit tests);
//           play_sound asked -> sound at the sink for 10 new files (measured before their
//           first play) and again (measured); the same for 5 minute-long files (too long
//           to measure first: played as they are, measured afterwards); CPU over 30 s
//           hidden as at log-in, for this build and for BONKO_BASELINE_BINARY when set
import { mkdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';
import { PAGE_URL_PREFIX } from '../harness/bonko.mjs';
import { bonkoBinary } from '../harness/paths.mjs';
import { runCommand } from '../harness/run-command.mjs';
import { startEnvironment } from '../harness/environment.mjs';
import { clapSamples } from '../harness/microphone-feed.mjs';
import { MIC_SOURCE_NAME } from '../harness/pulseaudio.mjs';
import { startSinkListener } from '../harness/sink-listener.mjs';
import { startRecorder, writeToneWav } from '../harness/sound-recorder.mjs';
import { sleep, waitFor } from '../harness/wait.mjs';
import { isMainWindowViewable, mainWindow, sendCloseRequest } from '../harness/x11-windows.mjs';
import { clickTrayIcon, waitPastSplash } from '../page-session.mjs';
import { cpuOver, memoryNow } from './process-usage.mjs';
import { median, percentile, spread } from './stats.mjs';

const SECTIONS = ['start', 'bridge', 'rest', 'sound', 'clap', 'store', 'loudness'];
const chosen = process.argv[2] ? process.argv[2].split(',') : SECTIONS;
const unknown = chosen.filter((name) => !SECTIONS.includes(name));
if (unknown.length) throw new Error(`unknown section ${unknown.join(', ')}; known: ${SECTIONS.join(', ')}`);

const WARM_STARTS = 5;
const ROUND_TRIPS = 1000;
const SETTLE_MS = 10_000;
const CPU_MS = 30_000;
const SHOW_CYCLES = 5;
const PLAYS = 20;
const CLAPS = 15;
const STORE_CHANGES = 100;

const sound = { id: 'bonkooo', name: 'Bonkooo', file: 'bonkooo.mp3' };
const featureConfig = (micEnabled, micSensitivity = 0.5) => ({ micEnabled, micSensitivity, usbEnabled: false, sounds: [sound] });

const table = [];
const record = (figure, value, goal) => table.push({ figure, value, goal });

// Calls a command the way the page does; throws on an error reply.
async function invoke(page, command, args) {
  const reply = await page.evaluate(
    async ([name, callArgs]) => {
      try {
        await window.__e2eBridge.invoke(name, callArgs);
        return { ok: true, at: performance.timeOrigin + performance.now() };
      } catch (failure) {
        return { ok: false, error: String(failure) };
      }
    },
    [command, args],
  );
  if (!reply.ok) throw new Error(`${command} failed: ${reply.error}`);
  return reply.at;
}


async function attach(bonko) {
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${bonko.port}`, { noDefaults: true });
  const page = browser.contexts().flatMap((context) => context.pages()).find((p) => p.url().startsWith(PAGE_URL_PREFIX));
  if (!page) throw new Error('the program has no page to attach to');
  return { browser, page };
}

function printUsage(label, cpu, memory) {
  console.log(`  ${label}: CPU ${cpu.total.toFixed(2)} % of a core over ${cpu.seconds.toFixed(0)} s`);
  for (const entry of cpu.processes) console.log(`    ${entry.comm.padEnd(16)} ${entry.percent.toFixed(2)} %`);
  const threads = cpu.busiest.slice(0, 6).map((t) => `${t.comm} (${t.process}) ${t.percent.toFixed(2)} %`);
  if (threads.length) console.log(`    busiest threads: ${threads.join(', ')}`);
  if (memory) {
    console.log(`    PSS ${memory.pssMb.toFixed(1)} MB, anonymous ${memory.anonMb.toFixed(1)} MB` +
      ` (${memory.pssAnonMb.toFixed(1)} MB with shared pages counted once)`);
    for (const entry of memory.processes) {
      console.log(`      ${entry.role.padEnd(10)} PSS ${entry.pssMb.toFixed(1).padStart(5)}  anon ${entry.anonMb.toFixed(1).padStart(5)}` +
        `  anon shared once ${entry.pssAnonMb.toFixed(1).padStart(5)}`);
    }
  }
}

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

async function startSection(session) {
  const cold = await startToDomContentLoaded(session);
  const warm = [];
  for (let i = 0; i < WARM_STARTS; i += 1) warm.push(await startToDomContentLoaded(session));
  console.log('start (spawn -> DOMContentLoaded)');
  console.log(`  new profile ${cold.toFixed(0)} ms; warm ${warm.map((value) => value.toFixed(0)).join(', ')} ms`);
  record('start -> DOMContentLoaded, warm median', `${median(warm).toFixed(0)} ms`, '≤ 400 ms');
}

async function bridgeSection(session) {
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page); // the splash's own work would be timed too
    const durations = await bonko.page.evaluate(async (count) => {
      const backend = window.__e2eBridge;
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
    console.log(`bridge round trip (get_idle_time x${ROUND_TRIPS})`);
    console.log(`  mean ${mean.toFixed(3)} ms, median ${median(durations).toFixed(3)}, p95 ${percentile(durations, 95).toFixed(3)}`);
    record('bridge round trip, mean', `${mean.toFixed(3)} ms`, '≤ 0.2 ms');
    record('bridge round trip, median', `${median(durations).toFixed(3)} ms`, '');
  } finally {
    await bonko.stop();
  }
}

// As at log-in: started in the tray with no debugging port and nothing attached
// to the engine. A fresh profile leaves slap detection off. First the figure a
// user who never opens the window gets; then the window is opened from the tray
// and closed again as the user would (the tray host and the window manager, not
// the page), once and then a few more times.
async function restAsTheUserLeavesIt(session) {
  const bonko = session.spawnBonko({ args: ['--minimized'] });
  const measure = async (label, ms = CPU_MS) => {
    await sleep(SETTLE_MS);
    const cpu = await cpuOver(bonko.pid, ms);
    const memory = memoryNow(bonko.pid);
    printUsage(label, cpu, memory);
    return { cpu, memory };
  };
  const show = async () => {
    await clickTrayIcon(session);
    await waitFor(() => isMainWindowViewable(session.display), { timeoutMs: 60_000, what: 'the window' });
  };
  const hide = async () => {
    await sendCloseRequest(session.display, (await mainWindow(session.display)).id);
    await waitFor(async () => !(await isMainWindowViewable(session.display)), { what: 'the window to hide' });
  };
  try {
    await sleep(5_000); // start-up and the splash, then the settle
    const hidden = await measure('hidden since start, slap detection off, no debugging port', 2 * CPU_MS);
    await show();
    const shown = await measure('dashboard shown (opened from the tray)');
    await hide();
    const closed = await measure('closed to the tray after being shown');
    // Memory that a show takes and a hide never gives back would add up here.
    for (let cycle = 0; cycle < SHOW_CYCLES; cycle += 1) {
      await show();
      await sleep(3_000);
      await hide();
    }
    const cycled = await measure(`closed to the tray after ${SHOW_CYCLES} more shows`);
    return { hidden, shown, closed, cycled };
  } finally {
    await bonko.stop();
  }
}

async function restSection(session) {
  console.log(`at rest (settle ${SETTLE_MS / 1000} s, then ${CPU_MS / 1000} s each)`);
  const user = await restAsTheUserLeavesIt(session);

  // Slap detection is switched through the page, over the debugging port, and
  // then measured with the client detached; the port itself stays open.
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    const measureAfter = async (label, arrange) => {
      const attached = await attach(bonko);
      try {
        await arrange(attached.page);
      } finally {
        await attached.browser.close();
      }
      await sleep(SETTLE_MS);
      const cpu = await cpuOver(bonko.pid, CPU_MS);
      const memory = memoryNow(bonko.pid);
      printUsage(label, cpu, memory);
      return { cpu, memory };
    };

    await bonko.browser.close();
    const off = await measureAfter('hidden, slap detection off, debugging port open', (page) =>
      invoke(page, 'set_feature_config', featureConfig(false)),
    );
    // The fifo microphone hands over each of the feed's small writes at once,
    // whatever the program asks for; a sound card delivers on its own clock in
    // the fragments asked for. A null sink's monitor does that too.
    await session.pulse.pactl('load-module', 'module-null-sink', 'sink_name=bench_room', 'rate=48000', 'channels=1');
    await session.pulse.pactl('set-default-source', 'bench_room.monitor');
    const on = await measureAfter('hidden, slap detection on (a clocked source), debugging port open', (page) =>
      invoke(page, 'set_feature_config', featureConfig(true, 0.99)),
    );
    await session.pulse.pactl('set-default-source', MIC_SOURCE_NAME);

    const perProcess = (memory) => memory.processes.map((entry) => entry.pssMb.toFixed(0)).join(' + ');
    const pss = (memory) => `${memory.pssMb.toFixed(1)} MB (${perProcess(memory)})`;
    const anon = (memory) => `${memory.anonMb.toFixed(1)} MB (${memory.pssAnonMb.toFixed(1)} shared once)`;
    const { hidden, shown, closed, cycled } = user;
    record('CPU hidden, slap detection off (as at log-in)', `${hidden.cpu.total.toFixed(2)} %`, '≤ 0.15 %');
    record('CPU hidden, slap off / on (debugging port open)', `${off.cpu.total.toFixed(2)} % / ${on.cpu.total.toFixed(2)} %`, 'on ≤ 0.4 %');
    record('CPU dashboard shown', `${shown.cpu.total.toFixed(1)} %`, '≤ 20 %');
    record('CPU closed to the tray after being shown', `${closed.cpu.total.toFixed(2)} %`, '≤ 0.15 %');
    record(`CPU closed after ${SHOW_CYCLES} more shows`, `${cycled.cpu.total.toFixed(2)} %`, '≤ 0.15 %');
    record('anonymous memory hidden since start', anon(hidden.memory), '≤ 40 MB');
    record('anonymous memory closed to the tray after being shown', anon(closed.memory), '≤ 40 MB');
    record(`anonymous memory closed after ${SHOW_CYCLES} more shows`, anon(cycled.memory), '≤ 40 MB');
    record('PSS hidden since start', pss(hidden.memory), 'reported');
    record('PSS shown', pss(shown.memory), '');
    record('PSS closed to the tray after being shown', pss(closed.memory), `≤ ${(hidden.memory.pssMb + 5).toFixed(1)} MB (hidden since start + 5)`);
    record(`PSS closed after ${SHOW_CYCLES} more shows`, pss(cycled.memory), '');
  } finally {
    await bonko.stop();
  }
}

async function soundSection(session) {
  const tone = writeToneWav(join(session.root, 'tone.wav'), { frequency: 440, seconds: 5 });
  const recorder = await startRecorder(session);
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    const quiet = async () => {
      await invoke(bonko.page, 'stop_sound', {});
      await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
    };
    const plays = [];
    for (let i = 0; i < PLAYS; i += 1) {
      await quiet();
      const from = recorder.frames();
      const answeredAt = await invoke(bonko.page, 'play_sound', { name: 'fart.mp3' });
      plays.push(recorder.frameTime(await recorder.waitForSound(from)) - answeredAt);
    }
    const stops = [];
    for (let i = 0; i < PLAYS; i += 1) {
      await quiet();
      const from = recorder.frames();
      await invoke(bonko.page, 'play_sound', { name: tone });
      await recorder.waitForSound(from);
      await sleep(200 + 17 * i); // stops at different points of the output's buffer
      const answeredAt = await invoke(bonko.page, 'stop_sound', {});
      const silentFrom = await recorder.waitForSilence(from + recorder.msToFrames(100), { quietMs: 300 });
      stops.push(recorder.frameTime(silentFrom) - answeredAt);
    }
    console.log(`sound (window hidden; sink frames placed on the clock by the recorder, a few ms of its own delay included)`);
    console.log(`  play_sound answered -> sound at the sink, x${PLAYS}: ${spread(plays)}`);
    console.log(`  stop_sound answered -> silence at the sink, x${PLAYS}: ${spread(stops)}`);
    record('play -> sound at the sink, median', `${median(plays).toFixed(1)} ms`, '≤ 30 ms');
    record('stop -> silence, median', `${median(stops).toFixed(1)} ms`, '≤ 5 ms');
  } finally {
    await bonko.stop();
    await recorder.stop();
  }
}

async function clapSection(session) {
  const sink = startSinkListener(session);
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    await invoke(bonko.page, 'set_feature_config', featureConfig(true));
    await sleep(2_000); // the capture stream opens
    const latencies = [];
    for (let clap = 0; clap < CLAPS; clap += 1) {
      await sink.quiet();
      const written = await session.microphone.queue(clapSamples());
      latencies.push((await sink.soundStart()) - written);
    }
    console.log(`clap -> sound at the sink, x${CLAPS}: ${spread(latencies)}`);
    record('clap -> sound at the sink, median', `${median(latencies).toFixed(1)} ms`, '≤ 40 ms');
  } finally {
    await bonko.stop();
    await sink.stop();
  }
}

async function storeSection(session) {
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    const figures = await bonko.page.evaluate(async (count) => {
      const backend = window.__e2eBridge;
      // A year of days, as the page keeps them: the store is rewritten whole each time.
      const history = {};
      for (let day = 0; day < 365; day += 1) {
        history[new Date(Date.UTC(2026, 0, 1) + day * 86_400_000).toISOString().slice(0, 10)] = [day % 9, day % 4, 3600 + day];
      }
      await backend.invoke('store_values', { values: { bonko_history: JSON.stringify(history) } });
      const timed = async (command, args) => {
        const started = performance.now();
        await backend.invoke(command, args);
        return performance.now() - started;
      };
      const bare = [];
      for (let i = 0; i < count; i += 1) bare.push(await timed('get_idle_time', {}));
      const kept = [];
      for (let i = 0; i < count; i += 1) {
        kept.push(await timed('store_values', { values: { bonko_idle_threshold: String(10 + i), bonko_theme: i % 2 ? 'light' : 'dark' } }));
      }
      return { bare, kept };
    }, STORE_CHANGES);
    const file = join(session.homeDirs.XDG_DATA_HOME, 'bonko', 'store.json');
    const bytes = statSync(file).size;
    const onThread = median(figures.kept) - median(figures.bare);
    console.log(`store (${STORE_CHANGES} changes, a store of ${(bytes / 1024).toFixed(1)} KiB on ${file})`);
    console.log(`  change -> on disk and answered: ${spread(figures.kept, 2)}`);
    console.log(`  bare round trip: median ${median(figures.bare).toFixed(3)} ms`);
    record('change -> on disk, median', `${median(figures.kept).toFixed(2)} ms`, '');
    record('change -> on disk, max', `${Math.max(...figures.kept).toFixed(2)} ms`, '');
    record('one write on the main thread, median', `${onThread.toFixed(2)} ms`, '');
  } finally {
    await bonko.stop();
  }
}

// play_sound asked -> the first loud 10 ms at the sink.
async function firstSound(page, recorder, name) {
  const from = recorder.frames();
  const askedAt = await page.evaluate(() => performance.timeOrigin + performance.now());
  await invoke(page, 'play_sound', { name });
  return recorder.frameTime(await recorder.waitForSound(from)) - askedAt;
}

async function loudnessSection(session) {
  console.log('loudness');
  const meter = join(dirname(bonkoBinary), 'tests', 'audio', 'bonko_loudness_bench');
  const folder = join(session.root, 'loudness');
  mkdirSync(folder);
  const measured = await runCommand(meter, [folder], { timeoutMs: 120_000 });
  if (measured.code !== 0) throw new Error(`${meter} failed: ${measured.stdout}${measured.stderr}`);
  for (const line of measured.stdout.trim().split('\n')) {
    console.log(`  measuring ${line}`);
    const [format, figure] = line.split(': ');
    record(`measuring a minute of ${format}`, figure.replace(/ per minute of audio.*/, ''), 'reported');
  }

  const recorder = await startRecorder(session);
  const bonko = await session.launchBonko({ args: ['--minimized'] });
  try {
    await bonko.bridgeReady();
    await waitPastSplash(bonko.page);
    const quiet = async () => {
      await invoke(bonko.page, 'stop_sound', {});
      await recorder.waitForSilence(recorder.frames(), { quietMs: 200 });
    };
    // The default sound is the level the others are brought to: measured once, first.
    await quiet();
    await firstSound(bonko.page, recorder, 'bonkooo.mp3');
    const first = [];
    const again = [];
    for (let i = 0; i < 10; i += 1) {
      const file = writeToneWav(join(folder, `new-${i}.wav`), { frequency: 300 + 37 * i, seconds: 2 });
      await quiet();
      first.push(await firstSound(bonko.page, recorder, file));
      await quiet();
      again.push(await firstSound(bonko.page, recorder, file));
    }
    const longFirst = [];
    for (let i = 0; i < 5; i += 1) {
      const file = writeToneWav(join(folder, `long-${i}.wav`), { frequency: 300 + 41 * i, seconds: 60, rate: 22_050 });
      await quiet();
      longFirst.push(await firstSound(bonko.page, recorder, file));
    }
    await quiet();
    console.log(`  a new 2 s file, first play, x10: ${spread(first)}`);
    console.log(`  the same files played again (measured), x10: ${spread(again)}`);
    console.log(`  a new 60 s file, first play (played as it is, measured afterwards), x5: ${spread(longFirst)}`);
    record('new sound: first play -> sound, median', `${median(first).toFixed(1)} ms`, '');
    record('the same sound again -> sound, median', `${median(again).toFixed(1)} ms`, '');
    record('delay a new short sound adds to its first play', `${(median(first) - median(again)).toFixed(1)} ms`, '≤ 30 ms');
    record('delay a new long sound adds to its first play', `${(median(longFirst) - median(again)).toFixed(1)} ms`, '≤ 30 ms');
  } finally {
    await bonko.stop();
    await recorder.stop();
  }

  const builds = [['this build', bonkoBinary]];
  if (process.env.BONKO_BASELINE_BINARY) builds.push(['baseline', process.env.BONKO_BASELINE_BINARY]);
  for (const [label, binary] of builds) {
    const resting = session.spawnBonko({ binary, args: ['--minimized'] });
    try {
      await sleep(5_000 + SETTLE_MS);
      const cpu = await cpuOver(resting.pid, CPU_MS);
      printUsage(`at rest, ${label}, hidden as at log-in`, cpu);
      record(`CPU hidden at rest, ${label}`, `${cpu.total.toFixed(2)} %`, '≤ 0.15 %');
    } finally {
      await resting.stop({ signal: 'SIGTERM', timeoutMs: 10_000 });
    }
  }
}

const run = { start: startSection, bridge: bridgeSection, rest: restSection, sound: soundSection, clap: clapSection, store: storeSection, loudness: loudnessSection };
const session = await startEnvironment();
try {
  for (const name of SECTIONS.filter((section) => chosen.includes(section))) await run[name](session);
} finally {
  await session.stop();
}

const width = Math.max(...table.map((row) => row.figure.length));
const valueWidth = Math.max(...table.map((row) => row.value.length));
console.log('\n| figure | measured | goal |\n|---|---|---|');
for (const row of table) console.log(`| ${row.figure.padEnd(width)} | ${row.value.padEnd(valueWidth)} | ${row.goal} |`);
