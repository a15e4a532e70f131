import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { harnessDir } from './paths.mjs';
import { startProcess } from './processes.mjs';
import { sleep, waitFor } from './wait.mjs';

// Starts the stand-in StatusNotifierWatcher on the private bus. With `delayMs`
// it comes up only that much later, as a panel does that starts after the program;
// the returned handle exists at once and `ready` settles when the name is owned.
// `restart()` stops it and starts a fresh one (no items known), as a panel that
// restarts, or one that comes back on a new bus.
export function startTrayHost(root, { busAddress, delayMs = 0, name = 'tray-host' } = {}) {
  const launch = async () => {
    handle.process = startProcess(process.execPath, [join(harnessDir, 'status-notifier-watcher.mjs'), stateFile], {
      env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: busAddress },
      name,
    });
    await handle.process.waitForOutput(/^READY /m, { timeoutMs: 20_000 });
    return handle;
  };
  const stateFile = join(root, `${name}.json`);
  const handle = {
    stateFile,
    process: null,
    stopped: false,
    ready: null,
    // What the double has recorded: registered items (service, path, sender,
    // and once read, what each shows: status, icon, attentionIcon), hosts, and
    // the events in order (the items' signals among them).
    state() {
      if (!existsSync(stateFile)) return { items: [], hosts: [], events: [] };
      return JSON.parse(readFileSync(stateFile, 'utf8'));
    },
    waitForItem({ timeoutMs = 30_000 } = {}) {
      return waitFor(() => handle.state().items[0], { timeoutMs, what: 'a StatusNotifierItem registration' });
    },
    // The first item once the double has read what it shows and `wanted` holds for that.
    waitForShown(wanted, { timeoutMs = 30_000, what = 'the item to show' } = {}) {
      return waitFor(
        () => {
          const item = handle.state().items[0];
          return item?.status !== undefined && wanted(item) ? item : null;
        },
        { timeoutMs, what },
      );
    },
    // The arguments of each signal `name` the items sent, in order.
    signals(name) {
      return handle
        .state()
        .events.filter((event) => event.event === 'signal' && event.signal === name)
        .map((event) => event.args);
    },
    async stop() {
      handle.stopped = true;
      await handle.ready?.catch(() => {});
      return handle.process?.stop();
    },
    async restart() {
      await handle.ready;
      await handle.process.stop();
      handle.ready = launch();
      return handle.ready;
    },
  };
  handle.ready = (async () => {
    if (delayMs > 0) await sleep(delayMs);
    if (handle.stopped) return handle;
    return launch();
  })();
  return handle;
}
