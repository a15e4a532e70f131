import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// A switch is seen by its track against the card it lies on and by its white
// knob against the track, off and on; the slider by its track. Each pair
// stands at least 3:1 apart in both themes, the designed look included.

const read = (name: string) => readFileSync(new URL(`./${name}`, import.meta.url), "utf8");

/** The custom properties of the first rule whose selector is exactly `selector`. */
function properties(css: string, selector: string): Map<string, string> {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no rule ${selector}`);
  const body = css.slice(start, css.indexOf("}", start));
  return new Map([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((match) => [match[1] ?? "", match[2] ?? ""]));
}

const palette = properties(read("palette.css"), ":root");
const theme = read("theme.css");
const looks = {
  dark: properties(theme, ":root"),
  light: new Map([...properties(theme, ":root"), ...properties(theme, ':root[data-theme="light"]')]),
};

function resolve(look: Map<string, string>, value: string): string {
  const reference = /^var\((--[\w-]+)\)$/.exec(value.trim());
  if (!reference) return value.trim();
  const name = reference[1] ?? "";
  const found = look.get(name) ?? palette.get(name);
  if (found === undefined) throw new Error(`${name} is not declared`);
  return resolve(look, found);
}

type Rgba = [number, number, number, number];

function parseHex(hex: string): Rgba {
  const digits = hex.replace("#", "");
  const full = digits.length <= 4 ? digits.replace(/./g, (digit) => digit + digit) : digits;
  const channel = (at: number) => parseInt(full.slice(at, at + 2), 16);
  return [channel(0), channel(2), channel(4), full.length === 8 ? channel(6) / 255 : 1];
}

/** `colours` painted in order, the first one opaque. */
function painted(...colours: (string | Rgba)[]): Rgba {
  return colours.map((colour) => (typeof colour === "string" ? parseHex(colour) : colour)).reduce((under, over) => {
    const alpha = over[3];
    return [0, 1, 2].map((at) => (over[at] ?? 0) * alpha + (under[at] ?? 0) * (1 - alpha)).concat(1) as Rgba;
  });
}

function luminance([red, green, blue]: Rgba): number {
  const linear = (channel: number) => {
    const value = channel / 255;
    return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

function contrast(first: Rgba, second: Rgba): number {
  const [lighter, darker] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return ((lighter ?? 0) + 0.05) / ((darker ?? 0) + 0.05);
}

describe.each(Object.entries(looks))("the %s theme's switches and slider", (_name, look) => {
  const value = (name: string) => resolve(look, `var(${name})`);
  // A card on a panel on the page: where the detector and presence switches lie.
  const card = painted(value("--bg-color"), value("--panel-bg"), value("--card-bg"));
  const knob = parseHex("#ffffff");
  // A translucent track shows the card through it.
  const track = (name: string) => painted(card, value(name));

  it.each(["--switch-track-off", "--switch-track-on", "--slider-track"])(
    "%s stands 3:1 from the card",
    (name) => {
      expect(contrast(track(name), card)).toBeGreaterThanOrEqual(3);
    },
  );

  it.each(["--switch-track-off", "--switch-track-on"])("the white knob stands 3:1 from %s", (name) => {
    expect(contrast(knob, track(name))).toBeGreaterThanOrEqual(3);
  });
});
