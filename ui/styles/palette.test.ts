import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// The palette as designed, in OKLCH (lightness, chroma, hue).
const designed: Record<string, [number, number, number]> = {
  "orange-100": [0.954, 0.038, 75.164],
  "orange-400": [0.75, 0.183, 55.934],
  "orange-500": [0.705, 0.213, 47.604],
  "orange-600": [0.646, 0.222, 41.116],
  "orange-900": [0.408, 0.123, 38.172],
  "orange-950": [0.266, 0.079, 36.259],
  "amber-500": [0.769, 0.188, 70.08],
  "rose-500": [0.645, 0.246, 16.439],
  "rose-900": [0.41, 0.159, 10.272],
  "indigo-400": [0.673, 0.182, 276.935],
  "indigo-500": [0.585, 0.233, 277.117],
  "indigo-600": [0.511, 0.262, 276.966],
  "emerald-400": [0.765, 0.177, 163.223],
  "emerald-500": [0.696, 0.17, 162.48],
  "zinc-400": [0.705, 0.015, 286.067],
  "zinc-500": [0.552, 0.016, 285.938],
  "zinc-600": [0.442, 0.017, 285.786],
  "zinc-700": [0.37, 0.013, 285.805],
  "zinc-800": [0.274, 0.006, 286.033],
};

/** OKLCH to 8-bit sRGB, each channel clipped to the gamut. */
function oklchToRgb([lightness, chroma, hue]: [number, number, number]): number[] {
  const a = chroma * Math.cos((hue * Math.PI) / 180);
  const b = chroma * Math.sin((hue * Math.PI) / 180);
  const l = (lightness + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (lightness - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (lightness - 0.0894841775 * a - 1.291485548 * b) ** 3;
  const linear = [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
  return linear.map((value) => {
    const clipped = Math.min(1, Math.max(0, value));
    const encoded = clipped <= 0.0031308 ? 12.92 * clipped : 1.055 * clipped ** (1 / 2.4) - 0.055;
    return Math.round(encoded * 255);
  });
}

const css = readFileSync(new URL("./palette.css", import.meta.url), "utf8");

function declared(pattern: RegExp): Map<string, string> {
  return new Map([...css.matchAll(pattern)].map((match) => [match[1] ?? "", match[2] ?? ""]));
}

const hexColours = declared(/--color-([a-z]+-\d+):\s*(#[0-9a-f]{6});/g);
const triplets = declared(/--rgb-([a-z]+-\d+):\s*([\d, ]+);/g);

const hexToRgb = (hex: string) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));

describe("palette", () => {
  it("declares every designed colour and no other", () => {
    expect([...hexColours.keys()].sort()).toStrictEqual(Object.keys(designed).sort());
  });

  it.each(Object.entries(designed))("%s is the nearest sRGB colour of its OKLCH design", (name, oklch) => {
    const hex = hexColours.get(name) ?? "#000000";
    hexToRgb(hex).forEach((channel, index) => {
      expect(Math.abs(channel - (oklchToRgb(oklch)[index] ?? -99))).toBeLessThanOrEqual(1);
    });
  });

  it.each([...triplets.entries()])("the rgba() triplet of %s matches its colour", (name, triplet) => {
    expect(triplet.split(",").map(Number)).toStrictEqual(hexToRgb(hexColours.get(name) ?? ""));
  });
});
