// Synchronous clean-up for when a test process ends without running its `after`
// hooks (the runner's timeout, Ctrl-C, an uncaught error). Handlers run once, in
// reverse order of registration, those marked `last` (file removal, which
// should wait until nothing writes there any more) after all others.
const handlers = [];
const lastHandlers = [];
let ran = false;

function runAll() {
  if (ran) return;
  ran = true;
  for (const handler of [...handlers.reverse(), ...lastHandlers.reverse()]) {
    try {
      handler();
    } catch {
      // keep going: the rest still deserve their chance
    }
  }
}

export function onEmergency(handler, { last = false } = {}) {
  (last ? lastHandlers : handlers).push(handler);
}

process.on('exit', runAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    runAll();
    // The handler is gone now, so this ends the process the default way.
    process.kill(process.pid, signal);
  });
}
