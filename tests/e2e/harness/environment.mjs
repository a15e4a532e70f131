import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchBonko } from './bonko.mjs';
import { bonkoBinary } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { startDbusSession } from './dbus-session.mjs';
import { makeFakeOpener } from './fake-opener.mjs';
import { makeHomeDirs } from './home-dirs.mjs';
import { startMicrophoneFeed } from './microphone-feed.mjs';
import { repoRoot } from './paths.mjs';
import { startPulseAudio } from './pulseaudio.mjs';
import { startSystemBus } from './system-bus.mjs';
import { makeTempRoot } from './temp-root.mjs';
import { startTrayHost } from './tray-host.mjs';
import { startXvfb } from './xvfb.mjs';

// The whole private desktop session one test file runs the program in: an X
// server, a session bus with a stand-in tray host, PulseAudio with a null sink and
// a fifo microphone, a HOME of its own and a recording `xdg-open`. Nothing is
// inherited from the caller's session except PATH and the locale: no
// XDG_CURRENT_DESKTOP, BROWSER or portal, so links go to the recording xdg-open.
//
// trayHost: false       no tray host at all (the bus has no watcher)
// trayHostDelayMs: N    the tray host comes up N ms after the environment
// xServer: false        no X server at all: a Wayland session, whose compositor
//                       the caller starts and names in WAYLAND_DISPLAY
// screen: { width, height }   the X server's screen, 1280x800 unless given
export async function startEnvironment({ trayHost = true, trayHostDelayMs = 0, xServer = true, screen } = {}) {
  const temp = makeTempRoot();
  const stoppers = [];
  const launched = new Set();

  async function stop() {
    for (const instance of [...launched].reverse()) await instance.stop('SIGTERM', { timeoutMs: 10_000 }).catch(() => {});
    for (const stopOne of stoppers.reverse()) await stopOne().catch(() => {});
    temp.remove();
  }

  let runtimeDirs = 0;
  const newRuntimeDir = () => {
    runtimeDirs += 1;
    const dir = join(temp.path, `run-${runtimeDirs}`);
    mkdirSync(dir, { mode: 0o700 });
    return dir;
  };

  try {
    const homeDirs = makeHomeDirs(temp.path);
    const xvfb = xServer ? await startXvfb(screen) : null;
    if (xvfb) stoppers.push(xvfb.stop);
    const bus = await startDbusSession(temp.path);
    stoppers.push(bus.stop);
    // The machine's system bus stays out of it: its login manager is not ours.
    const systemBus = await startSystemBus(temp.path);
    stoppers.push(systemBus.stop);
    const tray = trayHost ? startTrayHost(temp.path, { busAddress: bus.address, delayMs: trayHostDelayMs }) : null;
    if (tray) {
      stoppers.push(tray.stop);
      if (trayHostDelayMs <= 0) await tray.ready;
    }
    // The program opens its audio output at start-up: the sound server must be
    // up before it.
    const pulse = await startPulseAudio(temp.path, { homeDirs, busAddress: bus.address });
    stoppers.push(pulse.stop);
    // A fifo nobody writes to delivers nothing at all, which no real microphone
    // does, and the program's capture then spins on it (more than a core here).
    // Fed with the room's noise it behaves like a real one.
    const microphone = startMicrophoneFeed(pulse.micFifo);
    stoppers.push(async () => microphone.stop());
    const opener = makeFakeOpener(temp.path);

    const baseEnv = {
      PATH: `${opener.binDir}:${process.env.PATH}`,
      LANG: process.env.LANG || 'C.UTF-8',
      ...homeDirs,
      ...(xvfb
        ? { DISPLAY: xvfb.display, QT_QPA_PLATFORM: 'xcb' }
        : { QT_QPA_PLATFORM: 'wayland', XDG_SESSION_TYPE: 'wayland' }),
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      DBUS_SYSTEM_BUS_ADDRESS: systemBus.address,
      PULSE_SERVER: pulse.server,
      // No accessibility bus exists here; asking for it only produces warnings.
      NO_AT_BRIDGE: '1',
      // A build-tree program finds the built-in sounds through this, as with
      // scripts/run.sh.
      BONKO_BACKEND_DIR: `${repoRoot}/backend`,
      // Lets the program's Qt and engine messages through when a developer asks.
      ...(process.env.BONKO_DEBUG ? { BONKO_DEBUG: process.env.BONKO_DEBUG } : {}),
    };

    return {
      root: temp.path,
      display: xvfb?.display ?? null,
      xvfb,
      bus,
      systemBus,
      tray,
      pulse,
      microphone,
      opener,
      homeDirs,
      env: baseEnv,
      // The program runs once per user (per runtime folder): `alongside` gives a
      // start a runtime folder of its own, so that it runs beside one already
      // running instead of handing over to it. `binary` runs another copy of
      // the program (one installed somewhere else); `runVia` starts it through
      // a command that execs it in place (see launchBonko).
      async launchBonko({ binary, args = [], env = {}, startupTimeoutMs, alongside = false, initScripts, runVia } = {}) {
        const instance = await launchBonko({
          binary,
          args,
          initScripts,
          runVia,
          env: { ...baseEnv, ...(alongside ? { XDG_RUNTIME_DIR: newRuntimeDir() } : {}), ...env },
          cwd: temp.path,
          artifactsDir: join(temp.path, 'playwright'),
          startupTimeoutMs,
        });
        launched.add(instance);
        const stopInstance = instance.stop;
        instance.stop = async (...stopArgs) => {
          launched.delete(instance);
          return stopInstance(...stopArgs);
        };
        return instance;
      },
      // A start that is expected to end by itself (a second start hands over to
      // the running instance): the bare process, without the debugging client.
      spawnBonko({ binary = bonkoBinary, args = [], env = {} } = {}) {
        const started = startProcess(binary, args, { env: { ...baseEnv, ...env }, cwd: temp.path, name: 'bonko (again)' });
        launched.add({ stop: () => started.stop({ signal: 'SIGTERM', timeoutMs: 10_000 }) });
        return started;
      },
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
