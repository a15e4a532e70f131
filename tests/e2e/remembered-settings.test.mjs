// What the user chose survives the program's end, whichever way it ends (the
// tray's Quit, SIGTERM, a log-out through the session manager): the threshold,
// repeat mode, both detector switches and the sensitivity, the volume and the
// output, and the Sound Library with a deletion and an import whose file has
// since gone. The stored
// detector switches reach the backend with the page's first push, so the tray
// tooltip is right from the start. A fresh profile still starts as it always
// did, and the "Idle Alerts" tile counts real nags, kept across a restart and
// drawn in the 14-day chart.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { bridgeSpyOn, bridgeSpyScript } from './harness/bridge-spy.mjs';
import { startEnvironment } from './harness/environment.mjs';
import { chooseFileInDialog } from './harness/file-dialog.mjs';
import { startSessionManager } from './harness/session-manager.mjs';
import { writeToneWav } from './harness/sound-recorder.mjs';
import { connectTrayClient, findMenuEntry } from './harness/tray-client.mjs';
import { raceTimeout, waitFor } from './harness/wait.mjs';
import { movePointer } from './harness/x11-windows.mjs';
import { builtInSoundsMissing, leaveSettings, openSettings } from './page-session.mjs';

const BUILT_IN = ['default', 'sexy', 'goat', 'yamete', 'fart', 'whiny', 'uoooo', 'weird'];
const PRESETS = ['10s', '30s', '1m', '3m', '5m'];
const IMPORTED_NAME = 'roast.wav';
// Three steps to the left of the middle: a lower level, a more sensitive detector.
const CHANGED_LEVEL = 0.47;

let session;
let manager;
let panel;
let bonko;
let importedPath;
// The tray item of the running program: a restart registers a new one.
let trayItem = null;

before(async () => {
  session = await startEnvironment();
  manager = await startSessionManager(session.root);
  panel = await connectTrayClient(session.bus.address);
  const folder = join(session.root, 'my roasts');
  mkdirSync(folder);
  importedPath = writeToneWav(join(folder, IMPORTED_NAME), { frequency: 520, seconds: 1 });
});

after(async () => {
  panel?.close();
  await bonko?.stop();
  await manager?.stop();
  await session?.stop();
});

/**
 * Starts the program up to its dashboard with a bridge spy in place before the
 * page's first script, and waits for the tray item that this start registered.
 */
async function start({ withSessionManager = false } = {}) {
  const previous = trayItem ? `${trayItem.service}${trayItem.path}` : null;
  const launched = await session.launchBonko({
    env: withSessionManager ? { SESSION_MANAGER: manager.address } : {},
    initScripts: [bridgeSpyScript],
  });
  bonko = launched;
  const spy = bridgeSpyOn(launched.page);
  await launched.bridgeReady();
  trayItem = await waitFor(
    () => session.tray.state().items.find((item) => `${item.service}${item.path}` !== previous),
    { timeoutMs: 60_000, what: "this start's tray item" },
  );
  await launched.page.waitForFunction(() => Boolean(document.querySelector('.dashboard__title')), null, {
    polling: 100,
    timeout: 90_000,
  });
  return { spy };
}

async function tooltipTitle() {
  return (await panel.itemProperties(trayItem)).ToolTip?.[2];
}

const expectTooltip = (title) =>
  waitFor(async () => (await tooltipTitle()) === title, { timeoutMs: 30_000, what: `tooltip "${title}"` });

const rowIds = (page) =>
  page.locator('[data-sound-id]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-sound-id')));

const pressedPresets = (page) =>
  page.evaluate(
    (presets) =>
      presets.filter(
        (label) =>
          [...document.querySelectorAll('button')]
            .find((button) => button.textContent?.trim() === label)
            ?.getAttribute('aria-pressed') === 'true',
      ),
    PRESETS,
  );

/** Everything the settings view shows of the values that must be kept, found by accessible names. */
async function shownSettings(page) {
  const switchState = (name) => page.getByRole('switch', { name }).getAttribute('aria-checked');
  const slider = page.getByRole('slider', { name: 'Sensitivity Threshold' });
  const active = page.locator('[data-sound-id][aria-current="true"]');
  return {
    presets: await pressedPresets(page),
    custom: await page.getByLabel('Custom', { exact: true }).inputValue(),
    repeat: await switchState('Repeat Mode'),
    slap: await switchState('Slap Detection'),
    usb: await switchState('USB Sentinel'),
    sensitivity: (await slider.count()) ? await slider.getAttribute('aria-valuetext') : null,
    volume: await page.getByRole('slider', { name: 'Volume' }).getAttribute('aria-valuetext'),
    output: await page
      .getByRole('combobox', { name: 'Output' })
      .evaluate((select) => select.selectedOptions[0]?.textContent ?? null),
    rows: await rowIds(page),
    active: await active.getAttribute('data-sound-id'),
    activeName: await active.locator('.sound-row__name').textContent(),
  };
}

const idleAlertsTile = (page) => page.getByRole('button', { name: /^Idle Alerts: \d+$/ });
const idleAlerts = async (page) => Number((await idleAlertsTile(page).getAttribute('aria-label')).split(': ')[1]);

test('a fresh profile starts as it always did', { timeout: 240_000 }, async () => {
  await start();
  await expectTooltip('Bonko! - Roasting productivity');
  const { page } = bonko;
  await openSettings(page);
  assert.deepEqual(await shownSettings(page), {
    presets: ['3m'],
    custom: '',
    repeat: 'true',
    slap: 'false',
    usb: 'false',
    sensitivity: null,
    volume: '100%',
    output: 'System default',
    rows: BUILT_IN,
    active: 'default',
    activeName: 'Bonko (Default)',
  });
  assert.equal(await idleAlerts(page), 0);
  // The sensitivity shows with slap detection only; switched on and off again,
  // the profile is as it was.
  const slap = page.getByRole('switch', { name: 'Slap Detection' });
  await slap.click();
  assert.equal(await page.getByRole('slider', { name: 'Sensitivity Threshold' }).getAttribute('aria-valuetext'), '50%');
  await slap.click();
  await expectTooltip('Bonko! - Roasting productivity');
  await leaveSettings(page);
});

const CHANGED = {
  presets: [],
  custom: '45',
  repeat: 'false',
  slap: 'true',
  usb: 'true',
  sensitivity: '53%',
  volume: '97%',
  output: 'Null Output',
  // Filled in once the import has its id.
  rows: null,
  active: null,
  activeName: IMPORTED_NAME,
};

// The exit of a program asked to end by other means than a signal from here.
const exitOf = (instance) => raceTimeout(instance.process.exited, 60_000, { code: 'still running', signal: null });

// Each ends the running program as the user's desktop would, and resolves to its exit.
const ENDINGS = [
  {
    name: "the tray menu's Quit",
    async end() {
      const quit = findMenuEntry(await panel.menuLayout(trayItem), 'Quit');
      await panel.clickMenuEntry(trayItem, quit.id);
      return exitOf(bonko);
    },
  },
  { name: 'SIGTERM', end: () => bonko.stop('SIGTERM') },
  {
    name: 'a log-out',
    withSessionManager: true,
    async end() {
      // The session manager's output is kept whole: count its lines.
      const saves = (manager.output().match(/^save-yourself-done 1$/gm) ?? []).length;
      manager.saveForShutdown();
      await waitFor(() => (manager.output().match(/^save-yourself-done 1$/gm) ?? []).length > saves, {
        timeoutMs: 30_000,
        what: 'the program to answer the save request',
      });
      manager.endSession();
      return exitOf(bonko);
    },
  },
];

test('every setting and the library survive each way of ending the program', { timeout: 900_000 }, async () => {
  const { page } = bonko;
  await openSettings(page);

  const custom = page.getByLabel('Custom', { exact: true });
  await custom.pressSequentially('45');
  await page.getByRole('switch', { name: 'Repeat Mode' }).click();
  await page.getByRole('switch', { name: 'Slap Detection' }).click();
  const slider = page.getByRole('slider', { name: 'Sensitivity Threshold' });
  for (let step = 0; step < 3; step += 1) await slider.press('ArrowLeft');
  await page.getByRole('switch', { name: 'USB Sentinel' }).click();
  await expectTooltip('Bonko! (Mic + USB Active)');
  const volume = page.getByRole('slider', { name: 'Volume' });
  for (let step = 0; step < 3; step += 1) await volume.press('ArrowLeft');
  await page.getByRole('combobox', { name: 'Output' }).selectOption({ label: 'Null Output' });

  await page.locator('[data-sound-id="fart"]').hover();
  await page.getByRole('button', { name: 'Delete 💨 Fart' }).click();
  await page.getByRole('button', { name: /Import Customs/ }).click();
  await chooseFileInDialog(session.display, importedPath);
  await page.getByRole('button', { name: `Select ${IMPORTED_NAME}` }).click();
  const importedId = (await rowIds(page)).at(-1);
  CHANGED.rows = [...BUILT_IN.filter((id) => id !== 'fart'), importedId];
  CHANGED.active = importedId;
  assert.deepEqual(await shownSettings(page), CHANGED);
  // The file goes away; its entry stays the user's to delete.
  unlinkSync(importedPath);
  // Ending from the dashboard, as a user would have left it.
  await leaveSettings(page);

  for (const [index, ending] of ENDINGS.entries()) {
    const exit = await ending.end();
    assert.deepEqual(
      { code: exit.code, signal: exit.signal },
      { code: 0, signal: null },
      `${ending.name}: ${bonko.output()}`,
    );
    await bonko.stop();

    // The start before a log-out is the one the session manager knows.
    const next = ENDINGS[index + 1];
    const { spy } = await start({ withSessionManager: Boolean(next?.withSessionManager) });
    if (next?.withSessionManager) await manager.waitFor(/^registered$/m);
    await expectTooltip('Bonko! (Mic + USB Active)');
    // The switches go out with the page's first feature push, not with a later
    // one (the spy was in place before the page's first script).
    assert.ok(await spy.sawChannelInit(), "the spy missed the channel's init request");
    const first = (await spy.calls()).find((call) => call.operation === 'set_feature_config');
    assert.ok(first, 'no feature push after the restart');
    const pushed = typeof first.args === 'string' ? JSON.parse(first.args) : first.args;
    assert.deepEqual(
      { micEnabled: pushed.micEnabled, micSensitivity: pushed.micSensitivity, usbEnabled: pushed.usbEnabled },
      { micEnabled: true, micSensitivity: CHANGED_LEVEL, usbEnabled: true },
      `the first push after ${ending.name}`,
    );
    const firstOutput = (await spy.calls()).find((call) => call.operation === 'set_sound_output');
    assert.ok(firstOutput, 'no volume push after the restart');
    assert.deepEqual(
      typeof firstOutput.args === 'string' ? JSON.parse(firstOutput.args) : firstOutput.args,
      { volume: 97, output: 'bonko_sink' },
      `the first volume push after ${ending.name}`,
    );
    await openSettings(bonko.page);
    assert.deepEqual(await shownSettings(bonko.page), CHANGED, `after ${ending.name}`);
    assert.match(
      await bonko.page.getByRole('listitem').filter({ hasText: IMPORTED_NAME }).innerText(),
      /Imported sound/i,
    );
    assert.equal(existsSync(importedPath), false);
    await leaveSettings(bonko.page);
  }
});

test(
  'Idle Alerts counts real nags, keeps them across a restart, and opens the 14-day chart',
  { skip: builtInSoundsMissing, timeout: 600_000 },
  async () => {
    let { page } = bonko;
    if (!(await page.getByRole('button', { name: 'Save' }).isVisible())) await openSettings(page);
    const before = await idleAlerts(page);
    // A sound that plays (a refused play counts no nag), a threshold of 2 s
    // without repeat: one nag, two seconds after the user's last input.
    await page.getByRole('button', { name: 'Select 🐐 Goat' }).click();
    const custom = page.getByLabel('Custom', { exact: true });
    await custom.press('Control+a');
    await custom.pressSequentially('2');
    assert.equal(await custom.inputValue(), '2');
    await movePointer(session.display, 40, 40);
    await waitFor(async () => (await idleAlerts(page)) > before, {
      timeoutMs: 120_000,
      what: 'the Idle Alerts tile to count a nag',
    });
    // No more nags for the rest of the test: a long threshold, the user back.
    await page.getByRole('button', { name: '5m', exact: true }).click();
    await movePointer(session.display, 80, 80);
    const counted = await idleAlerts(page);
    assert.ok(counted > 0);
    await leaveSettings(page);

    assert.equal((await bonko.stop('SIGTERM')).code, 0);
    await start();
    page = bonko.page;
    await openSettings(page);
    assert.equal(await idleAlerts(page), counted, 'the count after a restart');

    await idleAlertsTile(page).click();
    const chart = page.getByRole('group', { name: 'Nags per day' });
    await chart.waitFor();
    const bars = chart.getByRole('img');
    assert.equal(await bars.count(), 14);
    // Every nag so far is within the fortnight shown.
    assert.equal(
      await page.locator('.history-view__total').textContent(),
      counted === 1 ? '1 nag' : `${counted} nags`,
    );

    const today = bars.last();
    const todaysNags = Number(/: (\d+) nags?,/.exec(await today.getAttribute('aria-label'))?.[1]);
    assert.ok(todaysNags > 0, await today.getAttribute('aria-label'));
    const valueShown = () => page.locator('.day-chart__value').textContent();
    // On hover: the figure above the bar, and the bar's tooltip names the day's nags.
    await today.hover();
    assert.equal(await valueShown(), String(todaysNags));
    assert.match(await today.locator('title').textContent(), new RegExp(`: ${todaysNags} nags?,`));
    await page.mouse.move(0, 0);
    await page.locator('.day-chart__value').waitFor({ state: 'detached' });
    // On focus: the same figure, and the line under the chart.
    await today.focus();
    assert.equal(await valueShown(), String(todaysNags));
    assert.match(await page.locator('.day-chart__readout').textContent(), new RegExp(`: ${todaysNags} nags?,`));
  },
);
