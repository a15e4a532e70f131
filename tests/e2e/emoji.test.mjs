// The page's emoji on a machine with no emoji font: drawn from the font the page
// ships, in colour, where the system alone has only empty boxes. The sound names
// and the "Day Streak" tile are looked at in the window as X shows it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startEnvironment } from './harness/environment.mjs';
import { runCommand } from './harness/run-command.mjs';
import { waitFor } from './harness/wait.mjs';
import { captureMainWindow, openSettings, startDashboard } from './page-session.mjs';

// What the settings view shows: the sound names and the streak tile.
const SHOWN = ['💋', '🐐', '🍒', '💨', '🗣️', '👽', '🔥'];
// In no font on this machine nor in the page's: drawn as the missing-glyph box.
const MISSING = '🧿';
// The family name inside the page's emoji font, as the engine reports it.
const SHIPPED_FAMILY = 'Noto Color Emoji';
// How far (RGB distance) a pixel must be from the background to count as ink, and
// from any blend of the text colour and the background to count as colour.
const FAR = 24;
// The palest emoji here (the grey-green alien, the white goat) put about a tenth of
// their box off the text colour, the missing-glyph box none of it.
const COLOUR_SHARE = 0.05;

let session;
let bonko;
let shotDir;

before(async () => {
  session = await startEnvironment();
  shotDir = process.env.BONKO_SCREENSHOT_DIR ?? join(session.root, 'screenshots');
  mkdirSync(shotDir, { recursive: true });
});

after(async () => {
  await bonko?.stop();
  await session?.stop();
});

const codePoints = (text) => [...text].map((char) => char.codePointAt(0).toString(16));

/**
 * Every pictograph shown in the page's text, where it starts in its text node;
 * the node is kept as `window.__emojiNodes[node]`, for its box and the engine's
 * report of its element's fonts.
 */
function shownEmoji(page) {
  return page.evaluate(() => {
    const emoji = /\p{Extended_Pictographic}\uFE0F?/gu;
    const walker = document.createTreeWalker(document.querySelector('#root'), window.NodeFilter.SHOW_TEXT);
    const found = [];
    window.__emojiNodes = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const matches = [...node.data.matchAll(emoji)];
      if (!matches.length) continue;
      window.__emojiNodes.push(node);
      for (const match of matches) found.push({ text: match[0], start: match.index, node: window.__emojiNodes.length - 1 });
    }
    return found;
  });
}

/** Scrolls the emoji into view and answers its glyphs' box and its text colour. */
function placeEmoji(page, { node, start, text }) {
  return page.evaluate(
    ({ node, start, length }) => {
      const textNode = window.__emojiNodes[node];
      textNode.parentElement.scrollIntoView({ block: 'center' });
      const range = document.createRange();
      range.setStart(textNode, start);
      range.setEnd(textNode, start + length);
      const { x, y, width, height } = range.getBoundingClientRect();
      const colour = getComputedStyle(textNode.parentElement).color.match(/\d+/g).slice(0, 3).map(Number);
      return { x, y, width, height, colour };
    },
    { node, start, length: text.length },
  );
}

// A glyph drawn in one colour over the background (an empty box, or any text)
// has only pixels between that colour and the background; a colour emoji has
// many elsewhere. Answers the shares of the box's pixels far from the background
// (ink) and far from that line (colour).
function measureGlyph(shot, box) {
  const left = Math.floor(box.x);
  const top = Math.floor(box.y);
  const right = Math.ceil(box.x + box.width);
  const bottom = Math.ceil(box.y + box.height);
  const background = mostCommon([
    ...Array.from({ length: bottom - top }, (_, i) => shot.at(left - 2, top + i)),
    ...Array.from({ length: right - left }, (_, i) => shot.at(left + i, top - 2)),
  ]);
  let ink = 0;
  let colour = 0;
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const pixel = shot.at(x, y);
      if (distanceToSegment(pixel, background, background) > FAR) ink += 1;
      if (distanceToSegment(pixel, background, box.colour) > FAR) colour += 1;
    }
  }
  const area = (right - left) * (bottom - top);
  return { ink: ink / area, colour: colour / area };
}

const percent = (share) => `${(share * 100).toFixed(0)}%`;

function mostCommon(pixels) {
  const counts = new Map();
  for (const pixel of pixels) counts.set(pixel.join(), (counts.get(pixel.join()) ?? 0) + 1);
  const [key] = [...counts].sort((a, b) => b[1] - a[1])[0];
  return key.split(',').map(Number);
}

function distanceToSegment(point, from, to) {
  const along = to.map((value, i) => value - from[i]);
  const lengthSquared = along.reduce((sum, value) => sum + value * value, 0);
  const t = lengthSquared
    ? Math.min(1, Math.max(0, along.reduce((sum, value, i) => sum + value * (point[i] - from[i]), 0) / lengthSquared))
    : 0;
  return Math.hypot(...point.map((value, i) => value - (from[i] + t * along[i])));
}

/** The fonts the engine drew the element's text with: family, whether the page supplied it, glyphs. */
async function fontsOfNode(cdp, node) {
  const { result } = await cdp.send('Runtime.evaluate', { expression: `window.__emojiNodes[${node}].parentElement` });
  const { nodeId } = await cdp.send('DOM.requestNode', { objectId: result.objectId });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  return fonts;
}

test('no font of this machine has a glyph for the emoji the page shows', async () => {
  const colourFonts = await runCommand('fc-list', [':color=true', 'family']);
  assert.equal(colourFonts.stdout.trim(), '', 'a colour font is installed');
  for (const emoji of [...SHOWN, MISSING]) {
    // Only the pictograph itself: the variation selector is in ordinary text fonts too.
    const point = emoji.codePointAt(0).toString(16);
    const fonts = await runCommand('fc-list', [`:charset=${point}`, 'family']);
    assert.equal(fonts.stdout.trim(), '', `fonts with U+${point.toUpperCase()} (${emoji})`);
  }
});

test('the settings view draws every emoji in colour from the page\'s font', { timeout: 180_000 }, async (t) => {
  bonko = await startDashboard(session);
  await openSettings(bonko.page);
  await waitFor(
    () =>
      bonko.page.evaluate(() =>
        [...document.fonts].some((face) => face.family.includes('Bonko Emoji') && face.status === 'loaded'),
      ),
    { what: "the page's emoji font to load" },
  );

  const found = await shownEmoji(bonko.page);
  const texts = found.map((emoji) => emoji.text);
  for (const emoji of SHOWN) {
    assert.ok(texts.includes(emoji), `${emoji} (${codePoints(emoji)}) is not on the page: ${texts.join(' ')}`);
  }

  const cdp = await bonko.page.context().newCDPSession(bonko.page);
  t.after(() => cdp.detach().catch(() => {}));
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  await cdp.send('DOM.getDocument');

  for (const [index, emoji] of found.entries()) {
    // Polled: the text is laid out again a moment after the font arrives.
    let fonts;
    await waitFor(
      async () => {
        fonts = await fontsOfNode(cdp, emoji.node);
        return fonts.some((font) => font.familyName === SHIPPED_FAMILY && font.isCustomFont);
      },
      { what: `${emoji.text} (${codePoints(emoji.text)}) in the page's font` },
    ).catch((error) => {
      throw new Error(`${error.message}; drawn with ${JSON.stringify(fonts)}`);
    });

    const png = join(shotDir, `emoji-${index}.png`);
    let box;
    // Polled: a scroll is drawn a frame or two after it is made. The box is
    // measured again each time, since the view may still be moving into place
    // (its entrance, a scroll) when first asked.
    const glyph = await waitFor(
      async () => {
        box = await placeEmoji(bonko.page, emoji);
        const measured = measureGlyph(await captureMainWindow(session.display, png), box);
        return measured.colour > COLOUR_SHARE && measured;
      },
      { timeoutMs: 15_000, intervalMs: 200, what: `${emoji.text} (${codePoints(emoji.text)}) in colour, see ${png}` },
    ).catch((error) => {
      throw new Error(`${error.message}; box ${JSON.stringify(box)}`);
    });
    t.diagnostic(`${emoji.text}: ink ${percent(glyph.ink)}, colour ${percent(glyph.colour)} of its box`);
  }
});

test('an emoji the page\'s font lacks is the empty box, which the colour check tells apart', async (t) => {
  // The measure above, on the same tile with a pictograph no font here has: were
  // the box itself counted as colour, the check above would prove nothing.
  const found = await shownEmoji(bonko.page);
  const streak = found.find((emoji) => emoji.text === '🔥');
  await bonko.page.evaluate(
    ({ node, start, missing }) => {
      const textNode = window.__emojiNodes[node];
      textNode.data = textNode.data.slice(0, start) + missing + textNode.data.slice(start + '🔥'.length);
    },
    { node: streak.node, start: streak.start, missing: MISSING },
  );
  const box = await placeEmoji(bonko.page, { ...streak, text: MISSING });
  const twoFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await bonko.page.evaluate(twoFrames);
  const png = join(shotDir, 'emoji-missing.png');
  const glyph = measureGlyph(await captureMainWindow(session.display, png), box);
  t.diagnostic(`${MISSING}: ink ${percent(glyph.ink)}, colour ${percent(glyph.colour)} of its box, see ${png}`);
  assert.ok(glyph.ink > 0.05, `the missing glyph left no mark: ink ${percent(glyph.ink)}`);
  assert.ok(glyph.colour < COLOUR_SHARE / 2, `the missing-glyph box counted as colour: ${percent(glyph.colour)}`);
});
