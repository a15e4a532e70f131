// Checks the private session itself, without the program: each service answers,
// and each helper that the program's tests rely on does what it claims.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { join } from 'node:path';
import { startEnvironment } from './harness/environment.mjs';
import { e2eDir } from './harness/paths.mjs';
import { descendantsOf, isSameProcess } from './harness/proc-tree.mjs';
import { startProcess } from './harness/processes.mjs';
import { MIC_RATE, MIC_SOURCE_NAME, SINK_NAME } from './harness/pulseaudio.mjs';
import { runCommand } from './harness/run-command.mjs';
import { connectTrayClient, findMenuEntry } from './harness/tray-client.mjs';
import { startTrayHost } from './harness/tray-host.mjs';
import { waitFor } from './harness/wait.mjs';
import { mainWindow, movePointer, sendCloseRequest } from './harness/x11-windows.mjs';
import { registerFakeTrayItem } from './fixtures/fake-tray-item.mjs';

let session;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await session?.stop();
});

describe('X server', () => {
  test('answers with the 1280x800x24 screen', async () => {
    const { code, stdout } = await runCommand('xdpyinfo', ['-display', session.display]);
    assert.equal(code, 0);
    assert.match(stdout, /dimensions:\s+1280x800 pixels/);
    assert.match(stdout, /depth of root window:\s+24 planes/);
  });

  test('synthetic pointer motion moves the pointer', async () => {
    await movePointer(session.display, 321, 123);
    const { stdout } = await runCommand('xdotool', ['getmouselocation'], { env: { DISPLAY: session.display } });
    assert.match(stdout, /x:321 y:123/);
  });

  test('window helpers see a fixed-size window and a close request hides it', async (t) => {
    const window = startProcess(
      '/usr/bin/python3',
      [join(e2eDir, 'fixtures', 'fixed-size-window.py'), session.display, 'Bonko', '350', '500'],
      { name: 'fixed-size-window' },
    );
    t.after(() => window.stop());
    await window.waitForOutput(/^MAPPED/m);

    const shown = await mainWindow(session.display);
    assert.equal(shown.viewable, true);
    assert.deepEqual([shown.width, shown.height], [350, 500]);
    assert.deepEqual(shown.minSize, { width: 350, height: 500 });
    assert.deepEqual(shown.maxSize, shown.minSize);
    assert.equal(await mainWindow(session.display, 'Bonk'), null, 'titles match exactly, not as prefixes');

    await sendCloseRequest(session.display, shown.id);
    await window.waitForOutput(/^CLOSE-REQUEST/m);
    await waitFor(async () => (await mainWindow(session.display)).mapState === 'IsUnMapped', { what: 'unmapped' });
  });
});

describe('session bus and tray host', () => {
  test('the watcher is owned and reports a registered host', async () => {
    const client = await connectTrayClient(session.bus.address);
    try {
      assert.deepEqual(await client.watcherProperties(), {
        RegisteredStatusNotifierItems: [],
        IsStatusNotifierHostRegistered: true,
        ProtocolVersion: 0,
      });
    } finally {
      client.close();
    }
  });

  test('a registered item is recorded and reachable, and forgotten when its owner leaves', async (t) => {
    const client = await connectTrayClient(session.bus.address);
    t.after(() => client.close());
    const fake = await registerFakeTrayItem(session.bus.address);
    let connected = true;
    t.after(() => connected && fake.disconnect());

    const item = await session.tray.waitForItem();
    assert.equal(item.service, fake.service);
    assert.equal(item.path, '/StatusNotifierItem');
    const watcher = await client.watcherProperties();
    assert.deepEqual(watcher.RegisteredStatusNotifierItems, [`${fake.service}/StatusNotifierItem`]);

    assert.equal((await client.itemProperties(item)).Id, 'fake-item');
    await client.activate(item, 5, 6);
    assert.deepEqual(fake.received.activations, [[5, 6]]);

    const layout = await client.menuLayout(item);
    assert.deepEqual(layout.children.map((child) => child.properties.label), ['_Show', 'Quit']);
    const quit = findMenuEntry(layout, 'Quit');
    assert.equal(findMenuEntry(layout, 'Show').id, 1);
    await client.clickMenuEntry(item, quit.id);
    assert.deepEqual(fake.received.menuEvents, [[2, 'clicked']]);

    fake.disconnect();
    connected = false;
    await waitFor(() => session.tray.state().items.length === 0, { what: 'the item to be unregistered' });
    assert.deepEqual(
      session.tray.state().events.map((entry) => entry.event),
      ['item-registered', 'item-unregistered'],
    );
  });

  test('a delayed tray host owns the watcher name only after its delay', async (t) => {
    const bus = await startEnvironmentBusOnly(t);
    const hasWatcher = async () => {
      const { stdout } = await runCommand('dbus-send', [
        `--bus=${bus.address}`, '--print-reply', '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.kde.StatusNotifierWatcher',
      ]);
      return /boolean true/.test(stdout);
    };
    const delayed = startTrayHost(bus.root, { busAddress: bus.address, delayMs: 1_500, name: 'delayed-host' });
    t.after(() => delayed.stop());
    assert.equal(await hasWatcher(), false);
    await delayed.ready;
    assert.equal(await hasWatcher(), true);
  });
});

// A second environment without a tray host, so that the delayed host has the
// watcher name to itself.
async function startEnvironmentBusOnly(t) {
  const bare = await startEnvironment({ trayHost: false });
  t.after(() => bare.stop());
  return { address: bare.bus.address, root: bare.root };
}

describe('PulseAudio', () => {
  test('has the null sink and the fifo microphone as defaults', async () => {
    const { code, stdout } = await session.pulse.pactl('info');
    assert.equal(code, 0);
    assert.match(stdout, new RegExp(`Default Sink: ${SINK_NAME}$`, 'm'));
    assert.match(stdout, new RegExp(`Default Source: ${MIC_SOURCE_NAME}$`, 'm'));
  });

  test('samples fed to the microphone reach a recording client', async (t) => {
    const recorder = startProcess(
      'parec',
      ['--raw', '--format=float32le', `--rate=${MIC_RATE}`, '--channels=1', `--device=${MIC_SOURCE_NAME}`],
      {
        env: { PATH: process.env.PATH, PULSE_SERVER: session.pulse.server, HOME: session.homeDirs.HOME },
        name: 'parec',
        binaryStdout: true,
      },
    );
    t.after(() => recorder.stop());
    // Samples fed before the recorder's stream exists would be drained unheard.
    await waitFor(async () => (await session.pulse.pactl('list', 'short', 'source-outputs')).stdout.trim(), {
      what: 'parec to connect',
    });

    const tone = new Float32Array(MIC_RATE / 2).map((_, i) => 0.8 * Math.sin((2 * Math.PI * 440 * i) / MIC_RATE));
    await session.microphone.queue(tone);
    const peak = await waitFor(
      () => {
        const all = Buffer.concat(recorder.stdoutChunks);
        const samples = new Float32Array(all.buffer, all.byteOffset, Math.floor(all.length / 4));
        const max = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
        return max > 0.5 ? max : null;
      },
      { timeoutMs: 15_000, what: 'the tone in the recording' },
    );
    assert.ok(peak <= 1.0);
  });
});

describe('process control', () => {
  test('stop returns the exit code and leaves no descendant behind', async () => {
    const parent = startProcess('sh', ['-c', 'trap "exit 7" TERM; sleep 300 & sleep 300 & wait'], { name: 'sh' });
    const children = await waitFor(() => {
      const found = descendantsOf(parent.pid);
      return found.length === 2 ? found : null;
    });
    const outcome = await parent.stop();
    assert.equal(outcome.code, 7);
    await waitFor(() => children.every((child) => !isSameProcess(child)), { what: 'the sleeps to end' });
  });

  test('the fake opener records what it was asked to open', async () => {
    const { code } = await runCommand('xdg-open', ['https://example.com/a b'], {
      env: { PATH: `${session.opener.binDir}:/usr/bin:/bin` },
    });
    assert.equal(code, 0);
    assert.deepEqual(session.opener.calls(), [['https://example.com/a b']]);
  });
});
