import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// The page draws its emoji from its own font, which holds only the code points of
// emoji.css's unicode-range (scripts/make-emoji-font.py makes it from that range).
// An emoji added to the page without a glyph there is an empty box on a machine
// with no emoji font of its own.

const stylesFolder = dirname(fileURLToPath(import.meta.url));
const pageRoot = join(stylesFolder, "..");
const PICTOGRAPH = /\p{Extended_Pictographic}/u;
// What is drawn as an emoji: a character shown that way by default, or any
// pictograph asked for in colour. A plain © or ™ is text, and the text fonts have it.
const SHOWN_AS_EMOJI = /\p{Emoji_Presentation}|\p{Extended_Pictographic}\uFE0F/gu;
// The joiner and the variation selectors steer the glyphs around them: drawn by
// nothing, but part of an emoji's text.
const isSteering = (point: number) => point === 0x200d || (point >= 0xfe00 && point <= 0xfe0f);

function codePoints(text: string): number[] {
  const points: number[] = [];
  for (const char of text) points.push(char.codePointAt(0) ?? 0);
  return points;
}

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.(tsx?|css)$/.test(entry.name) ? [path] : [];
  });
}

function emojiRange(): Set<number> {
  const css = readFileSync(join(stylesFolder, "emoji.css"), "utf8");
  const range = /unicode-range:\s*([^;]+);/.exec(css)?.[1] ?? "";
  const points = new Set<number>();
  for (const part of range.split(",")) {
    const [first = "", last = first] = part.trim().replace(/^U\+/, "").split("-");
    for (let point = parseInt(first, 16); point <= parseInt(last, 16); point++) points.add(point);
  }
  return points;
}

describe("the page's emoji font", () => {
  const range = emojiRange();

  it("covers every emoji in the page's sources and tests", () => {
    const uncovered = sources(pageRoot).flatMap((file) =>
      [...readFileSync(file, "utf8").matchAll(SHOWN_AS_EMOJI)]
        .filter(([emoji = ""]) => !range.has(emoji.codePointAt(0) ?? 0))
        .map(([emoji = ""]) => `${emoji} in ${relative(pageRoot, file)}`),
    );
    expect(uncovered).toStrictEqual([]);
  });

  it("takes over no text character", () => {
    const taken = [...range].filter((point) => !PICTOGRAPH.test(String.fromCodePoint(point)) && !isSteering(point));
    expect(taken).toStrictEqual([]);
    // The sound names and the streak tile, as the page shows them.
    for (const emoji of ["💋", "🐐", "🍒", "💨", "🗣️", "👽", "🔥"]) {
      expect(codePoints(emoji).filter((point) => !range.has(point))).toStrictEqual([]);
    }
  });
});
