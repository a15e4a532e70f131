// GNOME's high-contrast switch (GSettings, here through its key-file store in
// the private HOME) reaches the page as `prefers-contrast: more`: the page shows
// its higher-contrast look in its own colours, not the system's forced ones,
// and Settings says the system asked for it. With the switch off, and on KDE,
// which has no such switch and does not follow GNOME's, the designed look.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { openSettings, startDashboard } from './page-session.mjs';

let session;

before(async () => {
  session = await startEnvironment();
});

after(async () => {
  await session?.stop();
});

const look = (page) =>
  page.evaluate(() => {
    const matches = (query) => window.matchMedia(query).matches;
    return {
      moreContrast: matches('(prefers-contrast: more)'),
      forcedColors: matches('(forced-colors: active)'),
      contrastAttribute: document.documentElement.dataset.contrast ?? null,
      titleGradient: getComputedStyle(document.querySelector('.dashboard__title')).backgroundImage !== 'none',
    };
  });

const cases = [
  { desktop: 'GNOME', highContrast: true, higherLook: true },
  { desktop: 'GNOME', highContrast: false, higherLook: false },
  { desktop: 'KDE', highContrast: true, higherLook: false },
];

for (const { desktop, highContrast, higherLook } of cases) {
  test(`${desktop} with GNOME's high-contrast=${highContrast}: the ${higherLook ? 'higher-contrast' : 'designed'} look`, { timeout: 120_000 }, async (t) => {
    const keyfile = join(session.homeDirs.XDG_CONFIG_HOME, 'glib-2.0', 'settings', 'keyfile');
    mkdirSync(join(keyfile, '..'), { recursive: true });
    writeFileSync(keyfile, `[org/gnome/desktop/a11y/interface]\nhigh-contrast=${highContrast}\n`);
    t.after(() => rmSync(keyfile, { force: true }));

    const bonko = await startDashboard(session, { env: { XDG_CURRENT_DESKTOP: desktop, GSETTINGS_BACKEND: 'keyfile' } });
    t.after(() => bonko.stop());
    assert.deepEqual(await look(bonko.page), {
      moreContrast: higherLook,
      forcedColors: false,
      contrastAttribute: higherLook ? 'more' : null,
      titleGradient: !higherLook,
    });

    await openSettings(bonko.page);
    const contrastSwitch = bonko.page.getByRole('switch', { name: 'Higher contrast', exact: true });
    assert.equal(await contrastSwitch.getAttribute('aria-checked'), String(higherLook));
    assert.equal(await contrastSwitch.isDisabled(), higherLook, 'the desktop decides');
    assert.equal(await bonko.page.getByText('Asked for by the system').count(), higherLook ? 1 : 0);
  });
}
