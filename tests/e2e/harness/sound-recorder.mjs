import { writeFileSync } from 'node:fs';
import { SINK_NAME } from './pulseaudio.mjs';
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

// What reaches the null sink, recorded from its monitor by `parec` and judged by
// loudness: the null sink gives exact zeros while nothing plays.
export const RECORD_RATE = 48_000;
const WINDOW_FRAMES = RECORD_RATE / 100; // 10 ms
// About -40 dBFS: well above rounding noise, well below any of the sounds used.
export const LOUDNESS_FLOOR = 0.01;

// `sink`: whose monitor to record, the default sink's unless said.
export async function startRecorder(session, { sink = SINK_NAME } = {}) {
  const parec = startProcess(
    'parec',
    [
      `--device=${sink}.monitor`,
      '--raw',
      '--format=s16le',
      `--rate=${RECORD_RATE}`,
      '--channels=1',
      '--latency-msec=5',
      '--process-time-msec=2',
    ],
    {
      env: { PATH: process.env.PATH, ...session.homeDirs, PULSE_SERVER: session.pulse.server },
      name: 'parec',
      binaryStdout: true,
    },
  );
  // When each piece of the recording arrived, to place sink frames on the clock.
  const arrivals = [];
  let bytesSoFar = 0;
  parec.child.stdout.on('data', (chunk) => {
    bytesSoFar += chunk.length;
    arrivals.push({ at: performance.timeOrigin + performance.now(), frames: Math.floor(bytesSoFar / 2) });
  });
  let joined = Buffer.alloc(0);
  let joinedChunks = 0;
  const pcm = () => {
    if (joinedChunks !== parec.stdoutChunks.length) {
      joined = Buffer.concat(parec.stdoutChunks);
      joinedChunks = parec.stdoutChunks.length;
    }
    return joined;
  };
  const frames = () => Math.floor(pcm().length / 2);

  // Loudness (RMS, 0..1) of each 10 ms window from `from` to `to` (frames).
  function windows(from, to = frames()) {
    const data = pcm();
    const result = [];
    for (let start = from; start + WINDOW_FRAMES <= Math.min(to, frames()); start += WINDOW_FRAMES) {
      let sum = 0;
      for (let i = start; i < start + WINDOW_FRAMES; i += 1) {
        const value = data.readInt16LE(i * 2) / 32768;
        sum += value * value;
      }
      result.push({ frame: start, rms: Math.sqrt(sum / WINDOW_FRAMES) });
    }
    return result;
  }

  const recorder = {
    process: parec,
    frames,
    windows,
    // Wall-clock time (epoch ms) at which the sink played `frame`: the piece that
    // came through fastest bounds the recorder's own delay.
    frameTime(frame) {
      const offset = Math.min(...arrivals.map((a) => a.at - (a.frames * 1000) / RECORD_RATE));
      return offset + (frame * 1000) / RECORD_RATE;
    },
    msToFrames: (ms) => Math.round((ms * RECORD_RATE) / 1000),
    framesToMs: (count) => (count * 1000) / RECORD_RATE,
    // The first frame, at or after `from`, of a loud window.
    async waitForSound(from, { timeoutMs = 5_000 } = {}) {
      return waitFor(
        () => {
          if (parec.exitInfo) throw new Error(`parec ended\n${parec.output()}`);
          return windows(from).find((w) => w.rms > LOUDNESS_FLOOR)?.frame;
        },
        { timeoutMs, intervalMs: 5, what: 'sound at the sink' },
      );
    },
    // The first frame of a quiet run of `quietMs` that starts at or after `from`.
    async waitForSilence(from, { quietMs = 300, timeoutMs = 8_000 } = {}) {
      const needed = Math.ceil(quietMs / 10);
      return waitFor(
        () => {
          let run = 0;
          for (const w of windows(from)) {
            run = w.rms > LOUDNESS_FLOOR ? 0 : run + 1;
            if (run === needed) return w.frame - (needed - 1) * WINDOW_FRAMES;
          }
          return undefined;
        },
        { timeoutMs, intervalMs: 5, what: 'silence at the sink' },
      );
    },
    // The recording's samples (16-bit, one channel) from `from` to `to` (frames).
    pcmBetween: (from, to) => Buffer.from(pcm().subarray(from * 2, Math.min(to, frames()) * 2)),
    // Waits until `to` has been recorded; then the loudest window in [from, to).
    async peakBetween(from, to) {
      await waitFor(() => frames() >= to, { timeoutMs: 20_000, intervalMs: 10, what: 'the recording to catch up' });
      return Math.max(0, ...windows(from, to).map((w) => w.rms));
    },
    stop: () => parec.stop(),
  };
  await waitFor(() => frames() > WINDOW_FRAMES, { timeoutMs: 10_000, what: 'parec to record' });
  return recorder;
}

// A 16-bit WAV of `channels` channels around samples already in that layout.
export function wavOf(data, { rate = 48_000, channels = 1 } = {}) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2 * channels, 28);
  header.writeUInt16LE(2 * channels, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A mono 16-bit WAV holding a sine tone: sounds told apart by their length.
export function writeToneWav(path, { frequency = 440, seconds = 1, rate = 48_000, amplitude = 0.5 } = {}) {
  const count = Math.round(seconds * rate);
  const data = Buffer.alloc(count * 2);
  for (let i = 0; i < count; i += 1) {
    data.writeInt16LE(Math.round(amplitude * 32767 * Math.sin((2 * Math.PI * frequency * i) / rate)), i * 2);
  }
  writeFileSync(path, wavOf(data, { rate }));
  return path;
}
