// What the page's end-to-end tests share: a program started up to its
// dashboard, the dashboard's texts, the threshold presets, and a recorder on
// the sound server's sink that tells when sound is playing.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { repoRoot } from './harness/paths.mjs';
import { SINK_NAME } from './harness/pulseaudio.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { startProcess } from './harness/processes.mjs';
import { runCommand } from './harness/run-command.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable, mainWindow } from './harness/x11-windows.mjs';

// Nags play the built-in sounds, which arrive with the playback engine; until
// then the tests that listen at the sink have nothing to hear.
export const builtInSoundsMissing = existsSync(join(repoRoot, 'public', 'music', 'bonkooo.mp3'))
  ? false
  : 'the built-in sounds are not in public/music yet';

// Hidden pages run no animation frames: every page predicate polls on a timer.
const POLL = { polling: 100, timeout: 30_000 };

/** Waits until the page is past its splash; polled on a timer, since a hidden page runs no animation frames. */
export function waitPastSplash(page) {
  return page.waitForFunction(
    () => document.querySelector('#root')?.childElementCount > 0 && !document.querySelector('.splash'),
    null,
    POLL,
  );
}

/** One click on the tray icon, as the user opens a hidden window. */
export async function clickTrayIcon(session) {
  const panel = await connectTrayClient(session.bus.address);
  try {
    await panel.activate(await session.tray.waitForItem());
  } finally {
    panel.close();
  }
}

export async function startDashboard(session, launchOptions = {}) {
  const bonko = await session.launchBonko(launchOptions);
  await bonko.bridgeReady();
  // A loaded two-core machine can take most of half a minute to start the engine.
  await waitFor(() => isMainWindowViewable(session.display), { timeoutMs: 60_000, what: 'the window after the splash' });
  await waitForDashboard(bonko.page);
  return bonko;
}

export async function waitForDashboard(page) {
  await page.waitForFunction(() => Boolean(document.querySelector('.dashboard__title')), null, POLL);
}

/** The dashboard's texts as shown (status label in its source case). */
export function dashboardTexts(page) {
  return page.evaluate(() => {
    const text = (selector) => document.querySelector(selector)?.textContent ?? null;
    const tile = (label) =>
      [...document.querySelectorAll('.counter-tile')]
        .find((tileElement) => tileElement.querySelector('.counter-tile__label')?.textContent === label)
        ?.querySelector('.counter-tile__value')?.textContent ?? null;
    return {
      status: text('.dashboard__status'),
      title: text('.dashboard__title'),
      idle: text('.dashboard__idle-text'),
      quiet: text('.dashboard__quiet'),
      pauseButton: text('.dashboard__pause'),
      bars: document.querySelectorAll('.activity-bars__bar').length,
      slaps: tile('Slaps'),
      nags: tile('Nags'),
      focus: tile('Focus'),
    };
  });
}

/** Waits until `predicate(texts)` holds and answers those texts. */
export async function waitForDashboardTexts(page, predicate, { timeoutMs = 30_000, what = 'the dashboard' } = {}) {
  return waitFor(
    async () => {
      const texts = await dashboardTexts(page);
      return predicate(texts) ? texts : null;
    },
    { timeoutMs, intervalMs: 50, what },
  );
}

/** From the dashboard to the settings view, by its button. */
export async function openSettings(page) {
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Save' }).waitFor();
}

/** Back to the dashboard by "Save". */
export async function leaveSettings(page) {
  await page.getByRole('button', { name: 'Save' }).click();
  await waitForDashboard(page);
}

/** Opens the settings, picks a threshold preset and comes back, as a user would. */
export async function chooseIdlePreset(page, label) {
  await openSettings(page);
  await page.getByRole('button', { name: label, exact: true }).click();
  await leaveSettings(page);
}

export const idleSecondsShown = (idleText) => {
  const match = /^IDLE FOR (\d+):(\d\d):(\d\d)$/.exec(idleText ?? '');
  return match ? Number(match[1]) * 3600 + Number(match[2]) * 60 + Number(match[3]) : null;
};

const SINK_RATE = 48_000;
const LOUD = 0.01;

/**
 * Records what the program plays, from the null sink's monitor. Positions are
 * byte offsets into the recording: `mark()` now, `peak(from, to)` between two
 * marks, `waitForSound(from)` until something loud arrives after a mark.
 */
export async function startSinkRecorder(session) {
  const recorder = startProcess(
    'parec',
    [
      '--raw',
      '--format=float32le',
      `--rate=${SINK_RATE}`,
      '--channels=1',
      '--latency-msec=20',
      `--device=${SINK_NAME}.monitor`,
    ],
    {
      env: { PATH: process.env.PATH, PULSE_SERVER: session.pulse.server, HOME: session.homeDirs.HOME },
      name: 'parec',
      binaryStdout: true,
    },
  );
  await waitFor(async () => (await session.pulse.pactl('list', 'short', 'source-outputs')).stdout.trim(), {
    what: 'parec to connect to the sink monitor',
  });
  const recording = () => Buffer.concat(recorder.stdoutChunks);
  const mark = () => recording().length & ~3;
  const peak = (from, to = mark()) => {
    const bytes = recording().subarray(from & ~3, to & ~3);
    const samples = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 4));
    return samples.reduce((max, value) => Math.max(max, Math.abs(value)), 0);
  };
  return {
    mark,
    peak,
    isLoud: (from, to) => peak(from, to) > LOUD,
    async waitForSound(from, { timeoutMs = 15_000 } = {}) {
      return waitFor(() => peak(from) > LOUD, { timeoutMs, intervalMs: 20, what: 'sound at the sink' });
    },
    stop: () => recorder.stop(),
  };
}

/** Captures the main window as X shows it: a PNG for people, and its pixels. */
export async function captureMainWindow(display, pngPath) {
  const { id, width, height } = await mainWindow(display);
  const env = { PATH: process.env.PATH, DISPLAY: display };
  const png = await runCommand('import', ['-window', id, pngPath], { env });
  if (png.code !== 0) throw new Error(`import failed: ${png.stderr}`);
  // Debian's convert by its full path: the raw pixels, three bytes each.
  const { stdout: pixels } = await promisify(execFile)('/usr/bin/convert', [pngPath, '-depth', '8', 'rgb:-'], {
    env,
    encoding: 'buffer',
    maxBuffer: 16 * 1024 * 1024,
  });
  return {
    width,
    height,
    at(x, y) {
      const offset = (Math.round(y) * width + Math.round(x)) * 3;
      return [pixels[offset], pixels[offset + 1], pixels[offset + 2]];
    },
  };
}
