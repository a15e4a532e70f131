// Another program recording from the private sound server, as a call client or a
// screen recorder would: parec on the given source, until stopped by its pid.
import { startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

/** Starts recording from `device` and waits until the server lists the stream. */
export async function startRecordingClient(session, device) {
  const recorder = startProcess(
    'parec',
    // Small samples: the recording itself is thrown away.
    ['--raw', '--format=s16le', '--rate=8000', '--channels=1', `--device=${device}`],
    {
      env: { PATH: process.env.PATH, PULSE_SERVER: session.pulse.server, HOME: session.homeDirs.HOME },
      name: `parec ${device}`,
    },
  );
  await waitFor(
    async () => {
      if (recorder.exitInfo) throw new Error(`parec ended\n${recorder.output()}`);
      const { stdout } = await session.pulse.pactl('list', 'source-outputs');
      return stdout.includes(`application.process.id = "${recorder.pid}"`);
    },
    { what: `parec to record from ${device}` },
  );
  return recorder;
}
