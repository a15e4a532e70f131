// The desktop's own "no animations" reaches the page: GNOME's enable-animations
// (GSettings, here through its key-file store in the private HOME) and KDE's
// animation speed (kdeglobals). With it off the dashboard's activity bars keep
// still and no endless animation runs in the settings; otherwise they move.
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

// Long enough for each bar to have bobbed through several heights (a step is
// 0.1 s, the last bar starts after 0.6 s) had it moved.
const WATCH_MS = 1_500;

// The bars' looks (their heights, together) seen over `WATCH_MS`, and the page's
// endless animations that run.
function watchMotion(page) {
  return page.evaluate(async (watchMs) => {
    const looks = new Set();
    const sample = () => {
      looks.add([...document.querySelectorAll('.activity-bars__bar')].map((bar) => getComputedStyle(bar).height).join(' '));
    };
    sample();
    const sampler = setInterval(sample, 25);
    await new Promise((resolve) => setTimeout(resolve, watchMs));
    clearInterval(sampler);
    sample();
    return { barLooks: looks.size, reduced: window.matchMedia('(prefers-reduced-motion: reduce)').matches };
  }, WATCH_MS);
}

const runningEndless = (page) =>
  page.evaluate(() =>
    document
      .getAnimations()
      .filter((animation) => animation.effect?.getTiming().iterations === Infinity && animation.playState === 'running')
      .map((animation) => animation.animationName),
  );

const gnomeKeyfile = (animations) => ({
  path: ['glib-2.0', 'settings', 'keyfile'],
  text: `[org/gnome/desktop/interface]\nenable-animations=${animations}\n`,
  env: { XDG_CURRENT_DESKTOP: 'GNOME', GSETTINGS_BACKEND: 'keyfile' },
});

const kdeglobals = (factor) => ({
  path: ['kdeglobals'],
  text: `[General]\nColorScheme=BreezeLight\n\n[KDE]\nAnimationDurationFactor=${factor}\nLookAndFeelPackage=org.kde.breeze.desktop\n`,
  env: { XDG_CURRENT_DESKTOP: 'KDE' },
});

const cases = [
  { desktop: 'GNOME', setting: gnomeKeyfile(false), reduced: true },
  { desktop: 'GNOME', setting: gnomeKeyfile(true), reduced: false },
  { desktop: 'KDE', setting: kdeglobals(0), reduced: true },
  { desktop: 'KDE', setting: kdeglobals(0.5), reduced: false },
];

for (const { desktop, setting, reduced } of cases) {
  test(`${desktop} with ${setting.text.match(/(enable-animations|AnimationDurationFactor)=\S+/)[0]}: the page ${reduced ? 'keeps still' : 'moves'}`, { timeout: 120_000 }, async (t) => {
    const file = join(session.homeDirs.XDG_CONFIG_HOME, ...setting.path);
    mkdirSync(join(file, '..'), { recursive: true });
    writeFileSync(file, setting.text);
    t.after(() => rmSync(file, { force: true }));

    const bonko = await startDashboard(session, { env: setting.env });
    t.after(() => bonko.stop());
    const motion = await watchMotion(bonko.page);
    assert.equal(motion.reduced, reduced, 'prefers-reduced-motion as the page sees it');
    if (reduced) {
      assert.equal(motion.barLooks, 1, 'the activity bars moved');
    } else {
      assert.ok(motion.barLooks > 1, 'the activity bars kept still');
    }

    await openSettings(bonko.page);
    const endless = await runningEndless(bonko.page);
    if (reduced) {
      assert.deepEqual(endless, [], 'endless animations run in the settings');
    } else {
      assert.ok(endless.length > 0, 'the settings have no endless animation to look at');
    }
  });
}
