// The page as assistive technology and the keyboard meet it, on the real
// program: axe-core's rules over every view in both themes, in the designed
// and the higher-contrast look, and a walk through every view with the
// keyboard alone. One program start serves the whole file.
//
// The designed look keeps some small, faint capitals below the contrast that
// text needs; those are listed, node by node, in
// accessibility-known-contrast.json. A contrast failure not on that list, or
// any other serious failure, fails the test; the higher-contrast look may have
// none at all. Set BONKO_CAPTURES_DIR to also keep pictures of the views.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { waitFor } from './harness/wait.mjs';
import { startDashboard, waitForDashboard } from './page-session.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const knownContrast = new Set(
  JSON.parse(readFileSync(new URL('./accessibility-known-contrast.json', import.meta.url), 'utf8')).nodes,
);
const capturesDir = process.env.BONKO_CAPTURES_DIR ?? null;

let session;
let bonko;
let page;
let cdp;

before(async () => {
  session = await startEnvironment();
  bonko = await startDashboard(session);
  page = bonko.page;
  cdp = await page.context().newCDPSession(page);
  // The window need not hold the desktop's focus for :focus and :focus-visible to match.
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  if (capturesDir) mkdirSync(capturesDir, { recursive: true });
});

after(async () => {
  await cdp?.detach().catch(() => {});
  await bonko?.stop();
  await session?.stop();
});

// Hidden pages run no animation frames, and a loaded machine is slow: poll on a timer.
const POLL = { polling: 100, timeout: 30_000 };

// Settings ---------------------------------------------------------------

const settingsSwitch = (name) => page.getByRole('switch', { name, exact: true });

async function openSettings() {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
}

async function backToDashboard() {
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await waitForDashboard(page);
}

/** From the settings view: the theme and look asked for, both stored as a user chooses them. */
async function chooseLook(theme, isHigherContrast) {
  const themeNow = await page.evaluate(() => (document.documentElement.dataset.theme === 'light' ? 'light' : 'dark'));
  if (themeNow !== theme) {
    await page.getByRole('button', { name: /^Switch to (light|dark) theme$/ }).click();
  }
  const contrast = settingsSwitch('Higher contrast');
  if ((await contrast.getAttribute('aria-checked')) !== String(isHigherContrast)) await contrast.click();
  await page.waitForFunction(
    ([wantedTheme, wantedContrast]) =>
      (document.documentElement.dataset.theme ?? 'dark') === wantedTheme &&
      (document.documentElement.dataset.contrast === 'more') === wantedContrast,
    [theme, isHigherContrast],
    POLL,
  );
}

/** The dashboard in the designed dark look, whatever an earlier test left. */
async function startFromDashboard() {
  await cdp.send('Emulation.setEmulatedMedia', { features: [] });
  if (await page.locator('.history-view').count()) {
    await page.keyboard.press('Escape');
    await page.locator('.settings-view').waitFor();
  }
  if (await page.locator('.settings-view').count()) {
    await page.keyboard.press('Escape');
  }
  await waitForDashboard(page);
  const resume = page.getByRole('button', { name: 'Resume Guard' });
  if (await resume.count()) await resume.click();
  await openSettings();
  const slap = settingsSwitch('Slap Detection');
  if ((await slap.getAttribute('aria-checked')) === 'true') await slap.click();
  await chooseLook('dark', false);
  await backToDashboard();
}

// axe ---------------------------------------------------------------------

async function ensureAxe() {
  // Evaluated as a script of its own over the protocol, not a <script> of the page.
  if (await page.evaluate(() => typeof window.axe === 'object')) return;
  const { exceptionDetails } = await cdp.send('Runtime.evaluate', { expression: axeSource });
  assert.equal(exceptionDetails, undefined, 'axe-core loads into the page');
}

/** What axe-core finds wrong with the page as it is shown now: rule, impact, nodes. */
async function axeViolations() {
  await ensureAxe();
  // Transitions and the views' entry animations are over before anything is measured.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 400)));
  return page.evaluate(async () => {
    const results = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
      resultTypes: ['violations'],
    });
    return results.violations.map(({ id, impact, nodes }) => ({
      id,
      impact,
      nodes: nodes.map((node) => {
        // Named by its first class and its text: axe's selectors carry generated ids.
        const element = document.querySelector(node.target.join(' '));
        const className = element?.classList[0] ?? element?.tagName.toLowerCase() ?? node.target.join(' ');
        // Digits (a clock time, a count) vary from run to run.
        const text = (element?.textContent ?? '').trim().slice(0, 30).replace(/\d/g, '#');
        return {
          target: `${className} "${text}"`,
          summary: node.failureSummary?.split('\n').slice(1).join(' ').trim() ?? '',
        };
      }),
    }));
  });
}

const SERIOUS = new Set(['serious', 'critical']);

async function capture(name) {
  if (!capturesDir) return;
  // The view's entry and the switches' easing are over; the endless animations go on.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ),
  );
  await page.screenshot({ path: join(capturesDir, `${name}.png`) });
}

// The views of the table, each reached from the settings view and left there again.
const VIEWS = [
  {
    name: 'dashboard',
    async show() {
      await backToDashboard();
    },
    async leave() {
      await openSettings();
    },
  },
  {
    name: 'paused dashboard',
    async show() {
      await backToDashboard();
      await page.getByRole('button', { name: 'Pause for 30 minutes' }).click();
      await page.getByText(/^until \d\d:\d\d$/).waitFor();
    },
    async leave() {
      await page.getByRole('button', { name: 'Resume Guard' }).click();
      await page.getByRole('button', { name: 'Pause Session' }).waitFor();
      await openSettings();
    },
  },
  ...['Idle Detection', 'Alerts', 'Sound', 'Presence', 'Working Hours', 'Advanced Detection', 'Roast Library', 'Startup', 'Appearance'].map(
    (section) => ({
      name: `settings at ${section}`,
      async show() {
        await page.getByRole('heading', { name: section, level: 2 }).evaluate((heading) => {
          heading.closest('section')?.scrollIntoView({ block: 'start' });
        });
      },
      async leave() {},
    }),
  ),
  {
    name: 'chart',
    async show() {
      await page.getByRole('button', { name: /^Idle Alerts: / }).click();
      await page.getByRole('heading', { name: 'History', level: 1 }).waitFor();
    },
    async leave() {
      await page.getByRole('button', { name: 'Back' }).click();
      await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    },
  },
];

const LOOKS = [
  { theme: 'dark', isHigherContrast: false },
  { theme: 'light', isHigherContrast: false },
  { theme: 'dark', isHigherContrast: true },
  { theme: 'light', isHigherContrast: true },
];

const lookName = ({ theme, isHigherContrast }) => `${theme}${isHigherContrast ? ' higher-contrast' : ''}`;

test('axe-core finds no serious failure in any view, theme or look but the listed contrast of the designed look', { timeout: 600_000 }, async (t) => {
  await startFromDashboard();
  await openSettings();
  // One switch of each state in the detector cards, and the slider the first one shows.
  const slap = settingsSwitch('Slap Detection');
  if ((await slap.getAttribute('aria-checked')) !== 'true') await slap.click();
  await page.getByRole('slider', { name: 'Sensitivity Threshold' }).waitFor();

  const unexpected = [];
  const listedSeen = new Set();
  const lesser = new Set();
  for (const look of LOOKS) {
    await chooseLook(look.theme, look.isHigherContrast);
    for (const view of VIEWS) {
      await view.show();
      const where = `${lookName(look)}, ${view.name}`;
      const violations = await axeViolations();
      if (/^(dashboard|paused dashboard|settings at (Idle Detection|Sound|Working Hours|Advanced Detection|Roast Library|Appearance)|chart)$/.test(view.name)) {
        await capture(`${lookName(look).replace(' ', '-')}-${view.name.replace(/ /g, '-').toLowerCase()}`);
      }
      for (const violation of violations) {
        if (!SERIOUS.has(violation.impact)) {
          for (const node of violation.nodes) lesser.add(`${violation.impact} ${violation.id}: ${node.target}`);
          continue;
        }
        for (const node of violation.nodes) {
          const key = `${look.theme} ${node.target}`;
          if (violation.id === 'color-contrast' && !look.isHigherContrast && knownContrast.has(key)) {
            listedSeen.add(key);
            continue;
          }
          unexpected.push(`${where}: ${violation.id} at ${key} (${node.summary})`);
        }
      }
      await view.leave();
    }
  }
  const unseen = [...knownContrast].filter((key) => !listedSeen.has(key));
  if (unseen.length) t.diagnostic(`listed but no longer failing (may be taken off the list): ${unseen.join('; ')}`);
  if (lesser.size) t.diagnostic(`moderate and minor findings: ${[...lesser].join('; ')}`);
  assert.deepEqual([...new Set(unexpected)], [], 'no failure off the list');
});

test("the desktop's request for more contrast, or its forced colours, gives the higher-contrast look", { timeout: 60_000 }, async () => {
  await startFromDashboard();
  const contrastAttribute = () => page.evaluate(() => document.documentElement.dataset.contrast ?? null);
  assert.equal(await contrastAttribute(), null);
  for (const feature of [
    { name: 'prefers-contrast', value: 'more' },
    { name: 'forced-colors', value: 'active' },
  ]) {
    await cdp.send('Emulation.setEmulatedMedia', { features: [feature] });
    await waitFor(async () => (await contrastAttribute()) === 'more', { what: `the look for ${feature.name}` });
    await openSettings();
    const contrast = settingsSwitch('Higher contrast');
    assert.equal(await contrast.getAttribute('aria-checked'), 'true');
    assert.equal(await contrast.isDisabled(), true, 'the desktop decides');
    if (feature.name === 'forced-colors') await capture('forced-colors-settings');
    await backToDashboard();
    await cdp.send('Emulation.setEmulatedMedia', { features: [] });
    await waitFor(async () => (await contrastAttribute()) === null, { what: `the designed look after ${feature.name}` });
  }
});

// The keyboard walk -------------------------------------------------------

/** What is focused now and whether a person can see it: a ring, and the whole control in view. */
function focusedStop() {
  return page.evaluate(async () => {
    const element = document.activeElement;
    if (!element || element === document.body || element === document.documentElement) return { onDocument: true };
    // The custom threshold's field draws no ring of its own; its box does.
    const ringed = element.closest('.custom-threshold') ?? element;
    // Cards ease every property, the ring's width too: it is judged once drawn in full.
    await Promise.all(ringed.getAnimations().map((animation) => animation.finished.catch(() => {})));
    const labelledBy = element.getAttribute('aria-labelledby');
    const name =
      element.getAttribute('aria-label') ||
      (labelledBy && document.getElementById(labelledBy)?.textContent?.trim()) ||
      element.textContent?.trim().slice(0, 30) ||
      element.getAttribute('placeholder') ||
      element.tagName;
    const style = getComputedStyle(ringed);
    // A chart's bar is drawn in SVG, where the ring is the stroke of its column.
    const column = element.querySelector('.day-chart__hit');
    const hasRing = column
      ? getComputedStyle(column).stroke !== 'none' && parseFloat(getComputedStyle(column).strokeWidth) >= 1
      : style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    const rect = element.getBoundingClientRect();
    let clip = { top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth };
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      if (getComputedStyle(parent).overflowY === 'visible') continue;
      const box = parent.getBoundingClientRect();
      clip = {
        top: Math.max(clip.top, box.top),
        left: Math.max(clip.left, box.left),
        bottom: Math.min(clip.bottom, box.bottom),
        right: Math.min(clip.right, box.right),
      };
    }
    // A control taller than the scrolling area it sits in fills that area.
    const shown = (low, high, clipLow, clipHigh) =>
      Math.min(high, clipHigh) - Math.max(low, clipLow) >= Math.min(high - low, clipHigh - clipLow) - 1;
    const inView =
      rect.width > 0 &&
      rect.height > 0 &&
      shown(rect.top, rect.bottom, clip.top, clip.bottom) &&
      shown(rect.left, rect.right, clip.left, clip.right);
    const where = `at ${[rect.top, rect.bottom].map(Math.round).join('-')} in ${[clip.top, clip.bottom].map(Math.round).join('-')}`;
    return { onDocument: false, name, tag: element.tagName, hasRing, inView, where };
  });
}

/**
 * Tabs from where the focus is to the view's last stop, checking every stop.
 * Past the last one the focus leaves the page for the window, as it leaves a
 * web page for the browser's own controls: that ends the walk.
 */
async function walkTabStops(viewName) {
  const names = [];
  for (let step = 0; step < 200; step += 1) {
    await page.keyboard.press('Tab');
    const stop = await focusedStop();
    if (stop.onDocument) {
      assert.ok(names.length > 0, `${viewName}: Tab reaches a control`);
      return names;
    }
    assert.ok(stop.hasRing, `${viewName}: "${stop.name}" shows a focus ring`);
    assert.ok(stop.inView, `${viewName}: "${stop.name}" is fully in view when focused (${stop.where})`);
    names.push(stop.name);
  }
  assert.fail(`${viewName}: the tab stops never end`);
}

async function focusedName() {
  const stop = await focusedStop();
  assert.equal(stop.onDocument, false, 'the focus is on a control, not the document');
  return stop.name;
}

test('a keyboard walks every view: each stop visible, the focus kept after each action, Escape goes back', { timeout: 180_000 }, async () => {
  await startFromDashboard();
  for (const theme of ['dark', 'light']) {
    await openSettings();
    await chooseLook(theme, false);
    await backToDashboard();
    await page.getByRole('button', { name: 'Settings', exact: true }).focus();

    const dashboardStops = await walkTabStops(`${theme} dashboard`);
    assert.ok(
      dashboardStops.some((name) => name.endsWith('Pause for 30 minutes')),
      dashboardStops.join(', '),
    );

    // A timed pause removes its own button: the focus goes to the one that resumes.
    await page.getByRole('button', { name: 'Pause for 1 hour' }).focus();
    await page.keyboard.press('Enter');
    await page.getByText(/^until \d\d:\d\d$/).waitFor();
    assert.equal(await focusedName(), 'Resume Guard');
    assert.match(await page.getByRole('status').textContent(), /^Paused until \d\d:\d\d$/);
    await page.getByRole('button', { name: 'Settings', exact: true }).focus();
    await walkTabStops(`${theme} paused dashboard`);
    await page.getByRole('button', { name: 'Resume Guard' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Pause Session' }).waitFor();
    assert.equal(await focusedName(), 'Pause Session');

    // Into the settings: the heading has the focus; Escape comes back to the button.
    await page.getByRole('button', { name: 'Settings', exact: true }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    assert.equal(await focusedName(), 'Settings');
    assert.equal((await focusedStop()).tag, 'H1');
    const settingsStops = await walkTabStops(`${theme} settings`);
    for (const control of ['Save', 'Back', 'Repeat Mode', '3m', 'Higher contrast', 'Import Customs']) {
      assert.ok(
        settingsStops.some((name) => name.startsWith(control)),
        `${control} is a tab stop: ${settingsStops.join(', ')}`,
      );
    }
    // A switch that waits on the desktop keeps the focus while it waits, and after.
    const startAtLogin = page.getByRole('switch', { name: 'Start at login' });
    for (const checked of ['true', 'false']) {
      await startAtLogin.focus();
      await page.keyboard.press('Space');
      await page.waitForFunction(
        (wanted) => document.querySelector('.start-at-login__switch')?.getAttribute('aria-checked') === wanted,
        checked,
        POLL,
      );
      assert.equal(await focusedName(), 'Start at login');
    }
    await page.keyboard.press('Escape');
    await waitForDashboard(page);
    assert.equal(await focusedName(), 'Settings');

    // The chart from a tile, and back to that tile.
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    await page.getByRole('button', { name: /^Total Slaps: / }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'History', level: 1 }).waitFor();
    assert.equal(await focusedName(), 'History');
    await walkTabStops(`${theme} chart`);
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    assert.match(await focusedName(), /^Total Slaps: /);

    // Choosing a sound removes its "select" button; the focus stays in its row.
    const choose = page.locator('.sound-row:not(.sound-row--active) .sound-row__action--select').first();
    await choose.focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.closest('.sound-row') != null, null, POLL);

    await page.getByRole('button', { name: 'Save', exact: true }).focus();
    await page.keyboard.press('Enter');
    await waitForDashboard(page);
    assert.equal(await focusedName(), 'Settings');
  }
});

test('a nag is said in the live region, not only heard', { timeout: 60_000 }, async () => {
  await startFromDashboard();
  await openSettings();
  // Every message the region is given from here on: the wait is for one that
  // was said, not for the one that happens to be shown when it looks, and a
  // wait that ends without one tells what was said instead.
  await page.evaluate(() => {
    const region = document.querySelector('[role="status"]');
    window.__e2eSaid = [];
    new window.MutationObserver(() => window.__e2eSaid.push(region.textContent)).observe(region, {
      childList: true,
      subtree: true,
      characterData: true,
    });
  });
  // Nobody touches the private X server: its idle time passes 2 s at once.
  await page.getByLabel('Custom', { exact: true }).fill('2');
  await backToDashboard();
  try {
    // However long the X server has gone without input: past a minute on a
    // slow run of the tests before, "Idle for 1 minute 5 seconds".
    await page
      .waitForFunction(
        () =>
          window.__e2eSaid.some((text) =>
            /^Idle for \d+ (hours?|minutes?|seconds?)( \d+ (minutes?|seconds?))*$/.test(text),
          ),
        null,
        POLL,
      )
      .catch(async (error) => {
        const shown = await page.evaluate(() => ({
          said: window.__e2eSaid,
          idle: document.querySelector('.dashboard__idle-text')?.textContent ?? null,
          quiet: document.querySelector('.dashboard__quiet')?.textContent ?? null,
        }));
        const log = readFileSync(join(session.homeDirs.XDG_STATE_HOME, 'bonko', 'bonko.log'), 'utf8');
        throw new Error(`no nag said: ${JSON.stringify(shown)}\n${log.split('\n').slice(-40).join('\n')}`, {
          cause: error,
        });
      });
    // As the engine hands it to assistive technology: a polite live status.
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const textOf = (node) =>
      [node.name?.value ?? '', ...(node.childIds ?? []).map((id) => (byId.has(id) ? textOf(byId.get(id)) : ''))].join(' ');
    const regions = nodes.filter((node) => node.role?.value === 'status');
    assert.equal(regions.length, 1, 'one status region');
    assert.match(textOf(regions[0]), /Idle for \d+ (hours?|minutes?|seconds?)/);
    const live = regions[0].properties?.find((property) => property.name === 'live')?.value.value;
    assert.equal(live, 'polite');
  } finally {
    await openSettings();
    await page.getByRole('button', { name: '3m', exact: true }).click();
    await backToDashboard();
  }
});
