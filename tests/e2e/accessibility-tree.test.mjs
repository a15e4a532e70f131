// What a screen reader (Orca, through AT-SPI) gets from the real program: the
// application, its window by name, and the page's own tree inside it, with the
// dashboard's controls named as they are shown. The web engine builds the page's
// tree for the desktop on Linux only when told to at its start, which the
// program does.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { accessibleNodes, startAccessibilityBus } from './harness/accessibility-bus.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { startDashboard } from './page-session.mjs';

let session;
let accessibility;
let bonko;

before(async () => {
  session = await startEnvironment();
  accessibility = await startAccessibilityBus(session);
  // The environment turns the toolkits' bridges off; with a screen reader running they are on.
  bonko = await startDashboard(session, { env: { NO_AT_BRIDGE: '0', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1' } });
});

after(async () => {
  await bonko?.stop();
  await accessibility?.stop();
  await session?.stop();
});

test('the window and the page reach the accessibility bus', async () => {
  let last = null;
  const application = await waitFor(
    async () => {
      const desktop = await accessibility.tree();
      last = desktop;
      const found = desktop.children.find((child) => child.role === 'application' && child.name === 'bonko');
      const buttons = found ? accessibleNodes(found).filter((node) => node.role === 'push button') : [];
      return buttons.length > 0 ? found : null;
    },
    { what: "the page's controls on the accessibility bus", timeoutMs: 30_000 },
  ).catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(last)}`, { cause: error });
  });
  const window = application.children.find((child) => child.name === 'Bonko');
  assert.ok(window, `no window named Bonko among ${JSON.stringify(application.children.map(({ role, name }) => ({ role, name })))}`);
  const nodes = accessibleNodes(window);
  const document = nodes.find((node) => node.role === 'web document');
  assert.ok(document, 'no web document in the window');
  assert.equal(document.name, 'Bonko! - Back to Work.');
  const buttons = accessibleNodes(document)
    .filter((node) => node.role === 'push button')
    .map((node) => node.name);
  for (const name of ['Settings', 'PREVIEW ROAST', 'PAUSE SESSION']) {
    assert.ok(buttons.includes(name), `no button ${name} among ${JSON.stringify(buttons)}`);
  }
  assert.ok(accessibleNodes(document).some((node) => node.role === 'heading' && node.name === 'Focused Mode'));
});
