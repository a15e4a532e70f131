// A link that asks for a new window goes to the system's default handler (here
// the recording xdg-open that the environment puts first in PATH) and the page
// stays where it is.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { isMainWindowViewable } from './harness/x11-windows.mjs';

let session;
let bonko;

before(async () => {
  session = await startEnvironment();
  bonko = await session.launchBonko();
  await bonko.bridgeReady();
  await waitFor(() => isMainWindowViewable(session.display), { what: 'the window after the splash' });
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

// Puts a link on top of the page, where a click lands on it whatever the page
// shows.
function addLink(page, { id, href, target }) {
  return page.evaluate(
    ([linkId, linkHref, linkTarget]) => {
      const link = document.createElement('a');
      link.id = linkId;
      link.href = linkHref;
      if (linkTarget) link.target = linkTarget;
      link.textContent = 'open';
      Object.assign(link.style, { position: 'fixed', left: '10px', top: '10px', padding: '20px', zIndex: 2147483647, background: '#fff' });
      document.body.append(link);
    },
    [id, href, target],
  );
}

test('a target=_blank https link opens with the system handler, not in the page', async () => {
  const pageUrl = bonko.page.url();
  const pagesBefore = bonko.browser.contexts().flatMap((context) => context.pages()).length;
  await addLink(bonko.page, { id: 'e2e-blank-link', href: 'https://example.com/', target: '_blank' });
  await bonko.page.click('#e2e-blank-link');

  const calls = await waitFor(() => (session.opener.calls().length ? session.opener.calls() : null), {
    what: 'xdg-open to be called',
  });
  assert.deepEqual(calls, [['https://example.com/']]);
  // The browser it starts does not inherit the switches meant for the program's
  // own engine (a browser on the same engine would take them, sandbox and all).
  const engineSwitches = ['QTWEBENGINE_CHROMIUM_FLAGS', 'QTWEBENGINE_DISABLE_SANDBOX', 'QT_XCB_GL_INTEGRATION', 'QT_QUICK_BACKEND'];
  const inherited = session.opener.environmentNames().filter((name) => engineSwitches.includes(name));
  assert.deepEqual(inherited, []);
  assert.equal(bonko.page.url(), pageUrl);
  assert.equal(await bonko.page.evaluate(() => location.href), pageUrl);
  assert.equal(bonko.browser.contexts().flatMap((context) => context.pages()).length, pagesBefore);
  // The page is still alive and connected.
  assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
});

test('a mailto link reaches the mail client with only the fields of a new message', async () => {
  const callsBefore = session.opener.calls().length;
  const href =
    'mailto:boss@example.com?subject=Back%20to%20work&attach=%2Fhome%2Fuser%2F.ssh%2Fid_rsa&%61ttach=x&body=Done%26dusted&cc=c@example.com&x-extra=1#attach=y';
  await addLink(bonko.page, { id: 'e2e-mailto-link', href, target: '_blank' });
  await bonko.page.click('#e2e-mailto-link');

  const calls = await waitFor(
    () => (session.opener.calls().length > callsBefore ? session.opener.calls().slice(callsBefore) : null),
    { what: 'xdg-open to be called for the mailto link' },
  );
  assert.deepEqual(calls, [['mailto:boss@example.com?subject=Back%20to%20work&body=Done%26dusted&cc=c@example.com']]);
  assert.equal((await bonko.invoke('get_idle_time', {})).ok, true);
});
