// The loudness of what reached the sink, as BS.1770 measures it (FFmpeg's ebur128
// filter): the figure the program's own measurement is checked against.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runCommand } from './run-command.mjs';
import { RECORD_RATE, wavOf } from './sound-recorder.mjs';

/** Integrated loudness in LUFS of 16-bit mono samples, written to `folder` to be measured. */
export async function integratedLoudness(pcm, folder, name = 'recorded.wav') {
  const file = join(folder, name);
  writeFileSync(file, wavOf(pcm, { rate: RECORD_RATE }));
  const run = await runCommand('ffmpeg', ['-hide_banner', '-nostats', '-i', file, '-af', 'ebur128', '-f', 'null', '-']);
  if (run.code !== 0) throw new Error(`ffmpeg could not measure ${file}: ${run.stderr}`);
  const summary = run.stderr.slice(run.stderr.lastIndexOf('Summary:'));
  const match = /I:\s+(-?[\d.]+|-inf) LUFS/.exec(summary);
  if (!match) throw new Error(`no integrated loudness in ffmpeg's summary:\n${summary}`);
  return Number(match[1] === '-inf' ? -Infinity : match[1]);
}

/** The largest magnitude among 16-bit samples (32767 or 32768 is full scale). */
export function largestSample(pcm) {
  let largest = 0;
  for (let i = 0; i + 1 < pcm.length; i += 2) largest = Math.max(largest, Math.abs(pcm.readInt16LE(i)));
  return largest;
}
