// The page stays itself: whatever the page is told to load in its place (an
// empty document, another host of the program's scheme, data:, a file, the web)
// is refused, the same document goes on running and nagging, and its
// Content-Security-Policy lets nothing but the page's own files in.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { installBridgeSpy } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, chooseIdlePreset, startDashboard } from './page-session.mjs';

let session;
let bonko;

// Runs in every document the page's frame shows. In an empty one (which the
// engine lets replace the page without asking) it talks to the bridge over the
// channel's transport as a foreign script would, and logs what it was answered.
function callFromEmptyDocument() {
  if (location.href !== 'about:blank') return;
  const transport = window.qt?.webChannelTransport;
  if (!transport) {
    console.error('e2e foreign call: no transport');
    return;
  }
  const INIT = 3;
  const INVOKE = 6;
  transport.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.id === 9001) {
      const call = (message.data?.bonko?.methods ?? []).find(([name]) => name === 'call');
      transport.send(JSON.stringify({ type: INVOKE, object: 'bonko', method: call[1], args: ['get_idle_time', '{}'], id: 9002 }));
    } else if (message.id === 9002) {
      const reply = JSON.parse(message.data);
      console.error(`e2e foreign call answered: ${'error' in reply ? `error: ${reply.error}` : 'ok'}`);
    }
  };
  transport.send(JSON.stringify({ type: INIT, id: 9001 }));
}

before(async () => {
  session = await startEnvironment();
  bonko = await startDashboard(session, { initScripts: [callFromEmptyDocument] });
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

function logText() {
  const path = join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log');
  return existsSync(path) ? readFileSync(path, 'utf8') : '';
}

// The log's lines from `offset` on (a length of logText() taken earlier).
const logSince = (offset) => logText().slice(offset);

// Where the page is told to go, and what the log says once it was stopped: the
// program's refusal, or the engine's own for data: (it refuses that before
// asking). An empty document is never asked about: it replaces the page, which
// is then loaded again.
const elsewhere = [
  { target: 'bonko://other/', refusal: /Refused to show bonko:\/\/other\/ in place of the page/ },
  { target: 'bonko://other/index.html', refusal: /Refused to show bonko:\/\/other\/index\.html in place of the page/ },
  // The engine's error page would take the page's place.
  { target: 'bonko://localhost/no-such-file.html', refusal: /Refused to show bonko:\/\/localhost\/no-such-file\.html/ },
  { target: 'https://example.com/', refusal: /Refused to show https:\/\/example\.com\/ in place of the page/ },
  { target: 'file:///etc/hostname', refusal: /Refused to show file:\/\/\/etc\/hostname in place of the page/ },
  { target: 'data:text/html,<p>elsewhere</p>', refusal: /Not allowed to navigate top frame to data URL/ },
  { target: 'about:blank', refusal: /page stopped \(it was replaced by about:blank\): loading it again/, reloaded: true },
  { target: 'about:srcdoc', refusal: /page stopped \(it was replaced by about:srcdoc\): loading it again/, reloaded: true },
];

const waitForPageShown = (what) =>
  waitFor(
    () =>
      bonko.page
        .evaluate(() => location.href === 'bonko://localhost/index.html' && Boolean(document.querySelector('.dashboard__title')))
        .catch(() => false),
    { what },
  );

const PAGE_MARK = 'window.__e2eSameDocument';

test('the page told to load something else stays, and goes on nagging', { skip: builtInSoundsMissing, timeout: 180_000 }, async () => {
  const pageUrl = bonko.page.url();
  for (const { target, refusal, reloaded = false } of elsewhere) {
    await bonko.page.evaluate(`${PAGE_MARK} = true`);
    const from = logText().length;
    await bonko.page.evaluate((url) => {
      location.href = url;
    }, target);
    await waitFor(() => refusal.test(logSince(from)), { what: `the refusal of ${target}`, timeoutMs: 15_000 }).catch((error) => {
      throw new Error(`${error.message}; the log since: ${logSince(from)}`);
    });
    if (target === 'about:blank') {
      // Its document got the channel's transport, but not an answer.
      const answered = await waitFor(() => /e2e foreign call (?:answered: |: )(.*?)(?: \(|$)/m.exec(logSince(from))?.[1], {
        what: "the empty document's call",
      });
      assert.equal(answered, "error: only Bonko's own page may call");
      assert.match(logSince(from), /Refused get_idle_time from about:blank \(not the page\)/);
    }
    if (reloaded) {
      // The page is back, a new document of its own, and answers.
      await waitForPageShown(`the page back after ${target}`);
      assert.equal((await bonko.invoke('get_idle_time', {})).ok, true, target);
    } else {
      assert.equal(await bonko.page.evaluate(`location.href + ' ' + ${PAGE_MARK}`), `${pageUrl} true`, target);
    }
    assert.equal(bonko.process.exitInfo, null, `the program ended after ${target}`);
  }
  // Nothing went to the system's handler either: only new-window links do.
  assert.deepEqual(session.opener.calls(), []);

  // The page still runs its nag loop: idle past a 10 s threshold, it nags.
  await movePointer(session.display, 40, 40);
  await chooseIdlePreset(bonko.page, '10s');
  const spy = await installBridgeSpy(bonko.page);
  await waitFor(async () => (await spy.calls()).some((call) => call.operation === 'play_sound'), {
    timeoutMs: 40_000,
    what: 'a nag after the refused navigations',
  });
});

test('the page carries a Content-Security-Policy that lets in only its own files', async () => {
  await waitForPageShown('the page');
  const policy = await bonko.page.evaluate(
    () => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content') ?? null,
  );
  assert.ok(policy, 'no Content-Security-Policy in the page');
  assert.match(policy, /default-src 'none'/);

  // The page's own files all came in under it: its module script ran (the
  // dashboard is there), its style sheet and fonts applied, and nothing of its
  // own was refused.
  const own = await bonko.page.evaluate(async () => {
    await document.fonts.ready;
    return {
      dashboard: Boolean(document.querySelector('.dashboard__title')),
      sheets: [...document.styleSheets].filter((sheet) => sheet.href?.startsWith('bonko://localhost/')).length,
      fonts: [...document.fonts].filter((face) => face.status === 'loaded').length,
    };
  });
  assert.equal(own.dashboard, true);
  assert.ok(own.sheets >= 1, `${own.sheets} style sheets of its own`);
  assert.ok(own.fonts >= 1, `${own.fonts} fonts loaded`);
  assert.doesNotMatch(logText(), /Content Security Policy/);

  // What a script injected into the page would try; each is refused and reported.
  const outcome = await bonko.page.evaluate(async () => {
    const violations = [];
    const onViolation = (event) => violations.push(event.effectiveDirective);
    document.addEventListener('securitypolicyviolation', onViolation);
    const inline = document.createElement('script');
    inline.textContent = 'window.__e2eInlineRan = true;';
    document.head.append(inline);
    const image = document.createElement('img');
    const imageLoaded = new Promise((resolve) => {
      image.onload = () => resolve(true);
      image.onerror = () => resolve(false);
    });
    image.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
    const frame = document.createElement('iframe');
    frame.src = 'bonko://localhost/bonko.svg';
    document.body.append(frame);
    let fetched;
    try {
      await fetch('bonko://other/index.html');
      fetched = true;
    } catch {
      fetched = false;
    }
    // In a task of the page's own: the debugging protocol's own evaluation is
    // exempt from the policy.
    const evaluated = await new Promise((resolve) => {
      setTimeout(() => {
        try {
          resolve(new Function('return true')());
        } catch {
          resolve(false);
        }
      }, 0);
    });
    const loaded = await imageLoaded;
    const expected = ['connect-src', 'frame-src', 'img-src', 'script-src-elem', 'script-src'];
    // Each refusal is reported in a task of its own after it.
    for (let waited = 0; waited < 5000 && !expected.every((name) => violations.includes(name)); waited += 50) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    frame.remove();
    inline.remove();
    document.removeEventListener('securitypolicyviolation', onViolation);
    return { inlineRan: Boolean(window.__e2eInlineRan), loaded, fetched, evaluated, violations: [...new Set(violations)].sort() };
  });
  assert.deepEqual(outcome, {
    inlineRan: false,
    loaded: false,
    fetched: false,
    evaluated: false,
    violations: ['connect-src', 'frame-src', 'img-src', 'script-src', 'script-src-elem'],
  });
});
