import { createServer } from 'node:net';

// Asks the kernel for an unused loopback port. Another process could take it
// before the caller binds it; callers that can fail on that notice it as an early
// exit of what they started.
export function freeTcpPort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}
