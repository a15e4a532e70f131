// The settings view on the real program: reached from the dashboard, its
// threshold controls, the detector switches seen from outside through the tray
// icon's tooltip, and the choices that outlive a restart (the theme and the
// active sound).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { connectTrayClient } from './harness/tray-client.mjs';
import { waitFor } from './harness/wait.mjs';
import { leaveSettings, openSettings, startDashboard } from './page-session.mjs';

let session;
let bonko;
let tray;

before(async () => {
  session = await startEnvironment();
  tray = await connectTrayClient(session.bus.address);
});

after(async () => {
  tray?.close();
  await bonko?.stop();
  await session?.stop();
});

// The program's settings view, the program started first where it is not running.
async function settingsPage() {
  if (!bonko) bonko = await startDashboard(session);
  await openSettings(bonko.page);
  return bonko.page;
}

const pressedPresets = (page) =>
  page.evaluate(() =>
    ['10s', '30s', '1m', '3m', '5m'].filter(
      (label) =>
        [...document.querySelectorAll('button')]
          .find((button) => button.textContent?.trim() === label)
          ?.getAttribute('aria-pressed') === 'true',
    ),
  );

async function tooltipTitle() {
  const item = await session.tray.waitForItem();
  const [, , title] = (await tray.itemProperties(item)).ToolTip;
  return title;
}

test('presets, the custom field and repeat mode set the threshold as typed', { timeout: 120_000 }, async () => {
  const page = await settingsPage();
  assert.deepEqual(await pressedPresets(page), ['3m'], 'the start threshold');
  const custom = page.getByLabel('Custom', { exact: true });
  assert.equal(await custom.inputValue(), '');

  await page.getByRole('button', { name: '1m', exact: true }).click();
  assert.deepEqual(await pressedPresets(page), ['1m']);

  // Each keystroke is a threshold of its own: 4, then 45, which no preset has.
  await custom.pressSequentially('45');
  assert.equal(await custom.inputValue(), '45');
  assert.deepEqual(await pressedPresets(page), []);

  // Erasing the last digit leaves the threshold, so the field keeps showing it.
  await custom.press('Backspace');
  assert.equal(await custom.inputValue(), '4');
  await custom.press('Backspace');
  assert.equal(await custom.inputValue(), '4');

  // From a preset, typing 1, 8, 0 passes 1 and 18 and lands on the 3m preset.
  await page.getByRole('button', { name: '10s', exact: true }).click();
  assert.equal(await custom.inputValue(), '');
  await custom.pressSequentially('180');
  assert.deepEqual(await pressedPresets(page), ['3m']);
  assert.equal(await custom.inputValue(), '');

  const repeat = page.getByRole('switch', { name: 'Repeat Mode' });
  assert.equal(await repeat.getAttribute('aria-checked'), 'true');
  await repeat.press('Space');
  assert.equal(await repeat.getAttribute('aria-checked'), 'false');
  await repeat.click();
  assert.equal(await repeat.getAttribute('aria-checked'), 'true');

  await leaveSettings(page);
});

test('each detector switch reaches the backend, as the tray tooltip shows', { timeout: 120_000 }, async () => {
  const page = await settingsPage();
  const expectTooltip = (title) => waitFor(async () => (await tooltipTitle()) === title, { what: `tooltip "${title}"` });
  await expectTooltip('Bonko! - Roasting productivity');

  const slap = page.getByRole('switch', { name: 'Slap Detection' });
  const usb = page.getByRole('switch', { name: 'USB Sentinel' });
  const slider = page.getByRole('slider', { name: 'Sensitivity Threshold' });

  assert.equal(await slider.count(), 0, 'no slider while slap detection is off');
  await slap.click();
  await expectTooltip('Bonko! (Listening for Slaps)');
  assert.equal(await slider.getAttribute('aria-valuetext'), '50%');
  await slider.press('ArrowRight');
  assert.equal(await slider.getAttribute('aria-valuetext'), '49%');

  await usb.click();
  await expectTooltip('Bonko! (Mic + USB Active)');
  await slap.click();
  await expectTooltip('Bonko! (USB Watcher on)');
  assert.equal(await slider.count(), 0);
  // The value set before comes back with the slider.
  await slap.click();
  await expectTooltip('Bonko! (Mic + USB Active)');
  assert.equal(await slider.getAttribute('aria-valuetext'), '49%');
  await slap.click();
  await usb.click();
  await expectTooltip('Bonko! - Roasting productivity');

  await leaveSettings(page);
});

test('the theme and a chosen built-in sound survive a restart', { timeout: 180_000 }, async () => {
  let page = await settingsPage();
  await page.getByRole('button', { name: 'Switch to light theme' }).click();
  await page.getByRole('button', { name: 'Select 🐐 Goat' }).click();
  const goatRow = () => bonko.page.locator('[data-sound-id="goat"]');
  assert.equal(await goatRow().getAttribute('aria-current'), 'true');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await leaveSettings(page);

  assert.equal((await bonko.stop('SIGTERM')).code, 0);
  bonko = null;

  page = await settingsPage();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  assert.ok(await page.getByRole('button', { name: 'Switch to dark theme' }).isVisible());
  assert.equal(await goatRow().getAttribute('aria-current'), 'true');
  assert.equal(await page.locator('[data-sound-id="default"]').getAttribute('aria-current'), null);
});
