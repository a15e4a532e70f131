import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { freeTcpPort } from './free-port.mjs';
import { attachPageBridge } from './page-bridge.mjs';
import { bonkoBinary, repoRoot } from './paths.mjs';
import { describeExit, startProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

export const PAGE_URL_PREFIX = 'bonko://localhost/';
// The page the program loads (kPageUrl in backend/src/shell/asset_scheme.h).
const PAGE_URL = `${PAGE_URL_PREFIX}index.html`;

async function debuggerVersion(port) {
  const response = await fetch(`http://127.0.0.1:${port}/json/version`);
  return response.ok ? response.json() : null;
}

function allPages(browser) {
  return browser.contexts().flatMap((context) => context.pages());
}

// Starts the program with `env` (the private session from environment.mjs plus
// the caller's additions) and attaches Playwright to its web engine through the
// remote debugging port. Resolves once the program's own page is known; the page
// may still be loading.
// `artifactsDir` keeps Playwright's scratch folder inside the caller's temp
// tree, so an interrupted run leaves nothing in /tmp.
// `initScripts` (functions, run in the page before any script of its own, on
// every load): the program is started with a stand-in for its page
// (BONKO_E2E_DEBUGGER_LOADS_PAGE), the scripts are added over the debugging
// protocol, and the page is loaded from here. They then see the page's whole
// life, its first script and its first call included, on every start: no race
// with the page to win, and no reload after a first run of the page (a second
// splash, a second first push) to tell apart from the first.
export async function launchBonko({
  binary = bonkoBinary,
  args = [],
  env = {},
  cwd = repoRoot,
  artifactsDir,
  startupTimeoutMs = 60_000,
  initScripts = [],
} = {}) {
  if (!existsSync(binary)) {
    throw new Error(`${binary} does not exist: build it first with scripts/build.sh`);
  }
  const port = await freeTcpPort();
  const spawnedAt = Date.now();
  const bonko = startProcess(binary, args, {
    env: {
      ...env,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      ...(initScripts.length ? { BONKO_E2E_DEBUGGER_LOADS_PAGE: '1' } : {}),
    },
    cwd,
    name: 'bonko',
  });
  const failIfExited = () => {
    if (bonko.exitInfo) throw new Error(`bonko exited during start-up (${describeExit(bonko.exitInfo)})\n${bonko.output()}`);
  };

  let browser;
  try {
    const version = await waitFor(
      async () => {
        failIfExited();
        return debuggerVersion(port).catch(() => null);
      },
      { timeoutMs: startupTimeoutMs, intervalMs: 50, what: `the remote debugging port ${port}` },
    );
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, {
      noDefaults: true,
      timeout: startupTimeoutMs,
      ...(artifactsDir ? { artifactsDir } : {}),
    });
    const held = initScripts.length > 0;
    const page = await waitFor(
      () => {
        failIfExited();
        // A held page shows its stand-in, a picture from the same origin.
        return allPages(browser).find((candidate) => candidate.url().startsWith(PAGE_URL_PREFIX));
      },
      { timeoutMs: startupTimeoutMs, intervalMs: 50, what: `a page at ${PAGE_URL_PREFIX}` },
    );
    if (held) {
      for (const script of initScripts) await page.addInitScript(script);
      // Only the start of the load: the caller waits for whatever it needs.
      await page.goto(PAGE_URL, { waitUntil: 'commit', timeout: startupTimeoutMs });
    }
    // Waits until the page's web channel is up and the tests' handle on it,
    // window.__e2eBridge, is installed (see page-bridge.mjs).
    const bridgeReady = async ({ timeoutMs = 30_000 } = {}) => {
      if (await page.evaluate(() => Boolean(window.__e2eBridge)).catch(() => false)) return;
      await waitFor(() => attachPageBridge(page).catch(() => false), {
        timeoutMs,
        intervalMs: 100,
        what: "the page's web channel",
      });
    };
    return {
      process: bonko,
      pid: bonko.pid,
      port,
      spawnedAt,
      version,
      browser,
      page,
      output: () => bonko.output(),
      bridgeReady,
      // Calls a command through the page, as the page's own code does. Resolves
      // to { ok: true, value } or { ok: false, error } instead of throwing, so that
      // tests of rejections read the same as tests of answers.
      async invoke(command, commandArgs) {
        await bridgeReady();
        return page.evaluate(
          async ([name, callArgs]) => {
            try {
              return { ok: true, value: await window.__e2eBridge.invoke(name, callArgs) };
            } catch (error) {
              return { ok: false, error: typeof error === 'string' ? error : String(error?.message ?? error) };
            }
          },
          [command, commandArgs],
        );
      },
      async callRaw(operation, argsJsonText) {
        await bridgeReady();
        return page.evaluate(
          async ([name, text]) => {
            try {
              return { ok: true, value: await window.__e2eBridge.callRaw(name, text) };
            } catch (error) {
              return { ok: false, error: typeof error === 'string' ? error : String(error?.message ?? error) };
            }
          },
          [operation, argsJsonText],
        );
      },
      // Ends the program with `signal` and resolves to its exit { code, signal }
      // (SIGKILL after `timeoutMs`, then marked killedAfterTimeout).
      async stop(signal = 'SIGTERM', { timeoutMs = 20_000 } = {}) {
        const result = await bonko.stop({ signal, timeoutMs });
        await browser.close().catch(() => {});
        return result;
      },
    };
  } catch (error) {
    await browser?.close().catch(() => {});
    await bonko.stop({ signal: 'SIGKILL', timeoutMs: 5_000 });
    throw error;
  }
}
