import { startProcess } from './processes.mjs';

// Several test files run at once, each with its own server, and other runs may
// share the machine. A number picked here and then handed to the server is a
// race: two starts can both find it free, the second server then exits at once,
// and a check that connects to the display meanwhile reaches the first one's,
// so two environments would share one X server (its input, its idle time, its
// windows). The server picks the number itself instead, taking its lock as it
// does, and says which once it accepts connections.
export async function startXvfb({ width = 1280, height = 800, depth = 24 } = {}) {
  const server = startProcess(
    'Xvfb',
    ['-displayfd', '1', '-screen', '0', `${width}x${height}x${depth}`, '-nolisten', 'tcp', '-noreset'],
    { name: 'Xvfb' },
  );
  try {
    const [, digits] = await server.waitForOutput(/^(\d+)\n/, { timeoutMs: 20_000 });
    const number = Number(digits);
    return { display: `:${number}`, number, process: server, stop: () => server.stop() };
  } catch (error) {
    await server.stop({ timeoutMs: 3_000 });
    throw new Error(`could not start Xvfb: ${error.message}`, { cause: error });
  }
}
