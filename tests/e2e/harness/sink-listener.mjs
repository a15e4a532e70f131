import { SINK_NAME } from './pulseaudio.mjs';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

const RATE = 48_000;
const WINDOW = RATE / 200; // 5 ms
// About -40 dBFS: the null sink gives exact zeros while nothing plays.
const LOUD = 0.01;

// The null sink's monitor as it arrives, judged by loudness in 5 ms windows, with
// the wall time (performance.now) at which the first loud window came.
export function startSinkListener(session) {
  const parec = startProcess(
    'parec',
    [`--device=${SINK_NAME}.monitor`, '--raw', '--format=s16le', `--rate=${RATE}`, '--channels=1', '--latency-msec=5'],
    { env: { PATH: process.env.PATH, ...session.homeDirs, PULSE_SERVER: session.pulse.server }, name: 'parec', binaryStdout: true },
  );
  let pending = Buffer.alloc(0);
  let loudSince = null;
  let quietWindows = 0;
  parec.child.stdout.on('data', (chunk) => {
    const arrived = performance.now();
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= WINDOW * 2) {
      let sum = 0;
      for (let i = 0; i < WINDOW; i += 1) sum += (pending.readInt16LE(i * 2) / 32768) ** 2;
      pending = pending.subarray(WINDOW * 2);
      if (Math.sqrt(sum / WINDOW) > LOUD) {
        quietWindows = 0;
        loudSince ??= arrived;
      } else {
        quietWindows += 1;
      }
    }
  });
  return {
    stop: () => parec.stop(),
    // Whether any sound reached the sink since the last quiet().
    heardSomething: () => loudSince !== null,
    // Forgets the last sound once the sink has been quiet for 300 ms.
    async quiet() {
      await waitFor(() => quietWindows >= 60, { timeoutMs: 20_000, intervalMs: 20, what: 'a quiet sink' });
      loudSince = null;
    },
    soundStart: () => waitFor(() => loudSince, { timeoutMs: 5_000, intervalMs: 1, what: 'sound at the sink' }),
  };
}
