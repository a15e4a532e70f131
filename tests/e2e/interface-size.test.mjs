// The interface size on the real program: chosen in Settings, the whole window
// grows and the page keeps its designed layout, only larger; every control of
// the settings view is reached with Tab and fully visible when focused; a window
// taller than the screen is cut to it and the page scrolls instead; a start
// with the size stored shows the grown window at once.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { PAGE_URL_PREFIX } from './harness/bonko.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { descendantsOf, roleOf } from './harness/proc-tree.mjs';
import { waitFor } from './harness/wait.mjs';
import { mainWindow } from './harness/x11-windows.mjs';
import { leaveSettings, openSettings, startDashboard, waitForDashboard, waitPastSplash } from './page-session.mjs';

const windowSize = async (display) => {
  const window = await mainWindow(display);
  return window && { width: window.width, height: window.height, minSize: window.minSize, maxSize: window.maxSize };
};

async function waitForWindowSize(display, width, height) {
  return waitFor(
    async () => {
      const size = await windowSize(display);
      return size?.width === width && size.height === height ? size : null;
    },
    { what: `the window at ${width}x${height}` },
  );
}

async function chooseSize(page, label) {
  await page.getByRole('button', { name: label, exact: true }).click();
  await page.waitForFunction(
    (name) => [...document.querySelectorAll('button')].find((b) => b.textContent === name)?.getAttribute('aria-pressed') === 'true',
    label,
    { polling: 100, timeout: 30_000 },
  );
}

const layoutViewport = (page) =>
  page.evaluate(() => ({
    width: window.innerWidth,
    height: window.innerHeight,
    pageHeight: document.scrollingElement.scrollHeight,
  }));

/** Whether the settings view scrolls as one area with the page, or inside itself. */
const settingsScrolling = (page) =>
  page.evaluate(() => {
    const scroller = document.querySelector('.settings-view__scroller');
    return {
      pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight,
      innerScrolls: scroller.scrollHeight > scroller.clientHeight + 1,
    };
  });

/**
 * Tabs from the top of the page until focus comes round again, and answers each
 * stop: which control, and whether it was fully visible (inside the window and
 * inside every box that clips it). Also answers the settings view's controls
 * that no Tab reached.
 */
async function tabWalk(page) {
  await page.evaluate(() => {
    document.activeElement?.blur();
    window.scrollTo(0, 0);
    const focusable = 'button:not([disabled]), input:not([disabled]), select, textarea, a[href], [tabindex]:not([tabindex="-1"])';
    document.querySelectorAll('.settings-view').forEach((view) => {
      view.querySelectorAll(focusable).forEach((control, index) => control.setAttribute('data-e2e-control', String(index)));
    });
  });
  const stops = [];
  for (let press = 0; press < 400; press += 1) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const control = document.activeElement;
      if (!control || control === document.body) return null;
      const box = control.getBoundingClientRect();
      const inside = (outer) =>
        box.left >= outer.left - 0.5 && box.top >= outer.top - 0.5 && box.right <= outer.right + 0.5 && box.bottom <= outer.bottom + 0.5;
      const clippedBy = [];
      if (!inside({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight })) clippedBy.push('the window');
      for (let parent = control.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
        const parentBox = parent.getBoundingClientRect();
        if (getComputedStyle(parent).overflowY !== 'visible' && !inside(parentBox)) {
          clippedBy.push(`${parent.className} ${[parentBox.left, parentBox.top, parentBox.right, parentBox.bottom].map(Math.round)}`);
        }
      }
      const visible = clippedBy.length === 0;
      const name = control.getAttribute('aria-label') || control.textContent?.trim() || control.getAttribute('placeholder') || control.tagName;
      return { id: control.getAttribute('data-e2e-control'), name, visible, clippedBy, box: [box.left, box.top, box.right, box.bottom].map(Math.round) };
    });
    if (stop && stops.length && stop.id !== null && stop.id === stops[0].id) break;
    if (stop) stops.push(stop);
  }
  const unreached = await page.evaluate(
    (reached) =>
      [...document.querySelectorAll('[data-e2e-control]')]
        .filter((control) => !reached.includes(control.getAttribute('data-e2e-control')))
        .map((control) => control.getAttribute('aria-label') || control.textContent?.trim() || control.tagName),
    stops.map((stop) => stop.id),
  );
  return { stops, unreached };
}

function assertEveryControlReachedAndVisible({ stops, unreached }) {
  assert.deepEqual(unreached, [], 'settings controls that Tab never reached');
  const controls = stops.filter((stop) => stop.id !== null);
  assert.ok(controls.length > 20, `only ${controls.length} tab stops in the settings view`);
  const hidden = controls.filter((stop) => !stop.visible).map((stop) => `${stop.name} at ${stop.box.join(',')} cut by ${stop.clippedBy.join('; ')}`);
  assert.deepEqual(hidden, [], 'controls not fully visible when focused');
}

describe('on a screen with room for the grown window', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment({ screen: { width: 1600, height: 1200 } });
  });

  after(async () => {
    await bonko?.stop();
    await session?.stop();
  });

  test('200% makes the window 700x1000 with the designed layout inside', { timeout: 120_000 }, async () => {
    bonko = await startDashboard(session);
    assert.deepEqual(await layoutViewport(bonko.page), { width: 350, height: 500, pageHeight: 500 });
    await openSettings(bonko.page);
    await chooseSize(bonko.page, '200%');

    const size = await waitForWindowSize(session.display, 700, 1000);
    assert.deepEqual(size.minSize, { width: 700, height: 1000 }, 'the window can be resized');
    assert.deepEqual(size.maxSize, { width: 700, height: 1000 }, 'the window can be resized');
    await bonko.page.waitForFunction(() => window.innerWidth === 350, null, { polling: 100, timeout: 30_000 });
    const grown = await layoutViewport(bonko.page);
    assert.deepEqual({ width: grown.width, height: grown.height }, { width: 350, height: 500 });
    assert.equal(await bonko.page.evaluate(() => window.devicePixelRatio), 2);
  });

  test('every settings control is reached with Tab and fully visible when focused', { timeout: 120_000 }, async () => {
    assert.deepEqual(await settingsScrolling(bonko.page), { pageScrolls: true, innerScrolls: false });
    assertEveryControlReachedAndVisible(await tabWalk(bonko.page));
  });

  test('a start with 200% stored shows the grown window and the zoomed page from the first', { timeout: 120_000 }, async () => {
    await leaveSettings(bonko.page);
    await bonko.stop('SIGTERM');
    bonko = null;

    bonko = await session.launchBonko();
    let smallWhileShown = null;
    let widthWhenShown;
    await waitFor(
      async () => {
        const window = await mainWindow(session.display);
        if (!window?.viewable) return false;
        if (window.width !== 700 || window.height !== 1000) smallWhileShown ??= `${window.width}x${window.height}`;
        widthWhenShown = await bonko.page.evaluate(() => window.innerWidth);
        return true;
      },
      { timeoutMs: 60_000, intervalMs: 20, what: 'the window after the splash' },
    );
    assert.equal(smallWhileShown, null, 'the window was shown at another size first');
    assert.equal(widthWhenShown, 350, 'the page was laid out at the default zoom when the window showed');
    await waitForDashboard(bonko.page);
    assert.deepEqual(await layoutViewport(bonko.page), { width: 350, height: 500, pageHeight: 500 });
  });

  test('a page loaded again after its renderer died keeps the size', { timeout: 120_000 }, async (t) => {
    const renderers = () => descendantsOf(bonko.pid).filter((stat) => roleOf(stat, bonko.pid) === 'renderer');
    const [lost] = renderers();
    // Playwright asserts, out of any test's reach, on a late reply from a
    // renderer that died mid-request: no connection is open when it dies.
    await bonko.browser.close().catch(() => {});
    process.kill(lost.pid, 'SIGKILL');
    await waitFor(() => renderers().some((stat) => stat.pid !== lost.pid), { what: 'a new renderer' });
    // The debugging connection holds the lost page as crashed for good.
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${bonko.port}`, { noDefaults: true });
    t.after(() => browser.close().catch(() => {}));
    const page = await waitFor(
      () => browser.contexts().flatMap((context) => context.pages()).find((candidate) => candidate.url().startsWith(PAGE_URL_PREFIX)),
      { what: 'the page loaded again' },
    );
    await waitPastSplash(page);
    assert.deepEqual(await windowSize(session.display).then((size) => [size.width, size.height]), [700, 1000]);
    assert.deepEqual(await layoutViewport(page), { width: 350, height: 500, pageHeight: 500 });
  });
});

describe('on a screen shorter than the grown window', () => {
  let session;
  let bonko;

  before(async () => {
    session = await startEnvironment({ screen: { width: 1280, height: 800 } });
  });

  after(async () => {
    await bonko?.stop();
    await session?.stop();
  });

  test('200% cuts the window to the screen and the settings scroll as one area', { timeout: 120_000 }, async () => {
    bonko = await startDashboard(session);
    await openSettings(bonko.page);
    await chooseSize(bonko.page, '200%');
    const size = await waitForWindowSize(session.display, 700, 800);
    assert.deepEqual(size.maxSize, { width: 700, height: 800 });
    await bonko.page.waitForFunction(() => window.innerHeight === 400, null, { polling: 100, timeout: 30_000 });

    assert.deepEqual(await settingsScrolling(bonko.page), { pageScrolls: true, innerScrolls: false });
    assertEveryControlReachedAndVisible(await tabWalk(bonko.page));
  });

  test('the dashboard keeps its designed height and scrolls to its end', { timeout: 120_000 }, async () => {
    await leaveSettings(bonko.page);
    assert.deepEqual(await layoutViewport(bonko.page), { width: 350, height: 400, pageHeight: 500 });
    const lastButton = await bonko.page.evaluate(() => {
      window.scrollTo(0, document.scrollingElement.scrollHeight);
      const buttons = [...document.querySelectorAll('.dashboard button')];
      const box = buttons[buttons.length - 1].getBoundingClientRect();
      return { inside: box.top >= 0 && box.bottom <= window.innerHeight, name: buttons[buttons.length - 1].textContent };
    });
    assert.equal(lastButton.inside, true, `${lastButton.name} cannot be scrolled into view`);
  });
});
