import { closeSync, constants, fstatSync, openSync, statSync, writeSync } from 'node:fs';
import { MIC_RATE } from './pulseaudio.mjs';

const CHUNK_FRAMES = MIC_RATE / 50; // 20 ms
// How far ahead of real time the fifo is kept filled: enough to ride out a busy
// test process, far below the fifo's 64 KiB (340 ms of mono float samples).
const LEAD_FRAMES = MIC_RATE / 10; // 100 ms

// A 20 ms burst at 0.9 of full scale: a clap, as far as any threshold below 0.9
// can tell.
export function clapSamples() {
  const samples = new Float32Array(CHUNK_FRAMES);
  for (let i = 0; i < samples.length; i += 1) samples[i] = 0.9 * Math.sin((2 * Math.PI * 1000 * i) / MIC_RATE);
  samples[10] = 0.9;
  return samples;
}

// A real microphone's noise floor, about -66 dBFS: never exact zeros.
function roomNoise() {
  const samples = new Float32Array(CHUNK_FRAMES);
  for (let i = 0; i < samples.length; i += 1) samples[i] = (Math.random() - 0.5) * 0.001;
  return samples;
}

// Feeds the fifo microphone in real time, the way a real one delivers: queued
// sounds in order, the room's noise in between. The source reads only while somebody
// records from it; while the fifo is full (nobody recording yet, or the source
// unloaded) the feed waits and drops the noise it could not deliver, so queued
// sounds go in once reading resumes. Writes are non-blocking and each chunk is
// smaller than PIPE_BUF, so a chunk goes in whole or not at all.
function sameFile(fd, path) {
  try {
    const open = fstatSync(fd);
    const named = statSync(path);
    return open.ino === named.ino && open.dev === named.dev;
  } catch {
    // Gone for now (the server between stop and start): keep what is open.
    return true;
  }
}

export function startMicrophoneFeed(fifoPath) {
  const openFifo = () => openSync(fifoPath, constants.O_RDWR | constants.O_NONBLOCK);
  let fd = openFifo();
  const queued = [];
  let clockStart = performance.now();
  let sentFrames = 0;
  let stopped = false;
  let paused = false;
  let drainedWaiters = [];

  function pump() {
    if (stopped || paused) return;
    const due = ((performance.now() - clockStart) / 1000) * MIC_RATE + LEAD_FRAMES;
    while (sentFrames < due) {
      const chunk = queued.length ? queued[0].chunk : roomNoise();
      try {
        writeSync(fd, Buffer.from(chunk.buffer, chunk.byteOffset, chunk.byteLength));
      } catch (error) {
        if (error.code !== 'EAGAIN') throw error;
        // A restarted sound server makes the fifo afresh: the one still open here
        // is no longer read by anybody.
        if (!sameFile(fd, fifoPath)) {
          closeSync(fd);
          fd = openFifo();
        }
        // Full: start real time afresh from here.
        clockStart = performance.now();
        sentFrames = 0;
        return;
      }
      if (queued.length) queued.shift().written?.(performance.now());
      sentFrames += chunk.length;
    }
    if (!queued.length) {
      for (const resolveDrained of drainedWaiters) resolveDrained();
      drainedWaiters = [];
    }
  }
  const timer = setInterval(pump, 10);

  return {
    // Queues a sound; resolves with the performance.now() at which its first chunk
    // went into the fifo.
    queue(samples) {
      return new Promise((written) => {
        for (let at = 0; at < samples.length; at += CHUNK_FRAMES) {
          queued.push({ chunk: samples.subarray(at, at + CHUNK_FRAMES), written: at === 0 ? written : undefined });
        }
      });
    },
    // Resolves once everything queued so far has gone into the fifo.
    drained: () =>
      new Promise((resolveDrained) => (queued.length && !stopped ? drainedWaiters.push(resolveDrained) : resolveDrained())),
    // A microphone that delivers nothing at all, which no real one does: the source
    // then has nothing to read and passes nothing on. Queued sounds wait.
    pause() {
      paused = true;
    },
    resume() {
      if (!paused) return;
      paused = false;
      clockStart = performance.now();
      sentFrames = 0;
    },
    stop() {
      if (stopped) return;
      stopped = true;
      clearInterval(timer);
      closeSync(fd);
      for (const resolveDrained of drainedWaiters) resolveDrained();
    },
  };
}
