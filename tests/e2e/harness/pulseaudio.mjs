import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProcess } from './processes.mjs';
import { runCommand } from './run-command.mjs';
import { waitFor } from './wait.mjs';

export const SINK_NAME = 'bonko_sink';
export const MIC_SOURCE_NAME = 'bonko_mic';
export const MIC_RATE = 48_000;

// -n skips the system's default.pa, so nothing here depends on (or touches) real
// sound hardware: the program plays into a null sink and records from a fifo that
// tests write float samples into.
function serverScript({ socketPath, micFifo }) {
  return [
    `load-module module-native-protocol-unix socket=${socketPath} auth-anonymous=1`,
    `load-module module-null-sink sink_name=${SINK_NAME}`,
    `load-module module-pipe-source source_name=${MIC_SOURCE_NAME} file=${micFifo} format=float32le rate=${MIC_RATE} channels=1`,
    `set-default-sink ${SINK_NAME}`,
    `set-default-source ${MIC_SOURCE_NAME}`,
    '',
  ].join('\n');
}

// `homeDirs` gives the daemon the same private HOME and XDG_RUNTIME_DIR as the
// program, so neither looks at the real user's PulseAudio state.
export async function startPulseAudio(root, { homeDirs, busAddress }) {
  const dir = join(root, 'pulse');
  mkdirSync(dir, { recursive: true });
  const socketPath = join(dir, 'native');
  const micFifo = join(dir, 'mic.fifo');
  const scriptPath = join(dir, 'server.pa');
  writeFileSync(scriptPath, serverScript({ socketPath, micFifo }));

  const env = {
    PATH: process.env.PATH,
    HOME: homeDirs.HOME,
    XDG_RUNTIME_DIR: homeDirs.XDG_RUNTIME_DIR,
    XDG_CONFIG_HOME: homeDirs.XDG_CONFIG_HOME,
    ...(busAddress ? { DBUS_SESSION_BUS_ADDRESS: busAddress } : {}),
  };
  const startDaemon = () =>
    startProcess(
      'pulseaudio',
      ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--log-target=stderr', '-F', scriptPath],
      { env, name: 'pulseaudio' },
    );
  const server = `unix:${socketPath}`;
  const pactl = (...args) => runCommand('pactl', args, { env: { ...env, PULSE_SERVER: server } });
  const answering = (daemon) =>
    waitFor(
      async () => {
        if (daemon.exitInfo) throw new Error(`pulseaudio exited\n${daemon.output()}`);
        return (await pactl('info')).code === 0;
      },
      { timeoutMs: 20_000, what: 'pulseaudio to answer pactl info' },
    );
  const pulse = {
    server,
    socketPath,
    micFifo,
    process: startDaemon(),
    pactl,
    stop: () => pulse.process.stop(),
    // The server going away and coming back, as after a suspend: stopped by its
    // pid, then started again on the same socket with the same sinks. Whoever
    // was connected is cut off and must connect again.
    async restart() {
      await pulse.process.stop();
      pulse.process = startDaemon();
      await answering(pulse.process);
    },
  };
  await answering(pulse.process);
  return pulse;
}
