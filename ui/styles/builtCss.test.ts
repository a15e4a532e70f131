import { build } from "vite";
import type { Rolldown } from "vite";
import { describe, expect, it } from "vitest";

// The page's engine is Chromium 102, which silently drops what it does not know.
describe("the built style sheet", () => {
  it("uses no colour function, selector or nesting newer than the engine, and ships its fonts", async () => {
    const output = (await build({
      configFile: new URL("../../vite.config.ts", import.meta.url).pathname,
      logLevel: "silent",
      // Never touches a real output folder.
      build: { write: false, emptyOutDir: false, outDir: "dist-css-check" },
    })) as Rolldown.RolldownOutput;
    const files = output.output;
    const css = files
      .filter((file): file is Rolldown.OutputAsset => file.type === "asset" && file.fileName.endsWith(".css"))
      .map((file) => String(file.source))
      .join("\n");
    expect(css).not.toBe("");
    for (const tooNew of ["oklch(", "color-mix(", ":has(", "&"]) expect(css).not.toContain(tooNew);
    // Fonts come with the page, from no outside address.
    expect(css).not.toMatch(/url\((["']?)https?:/);
    for (const family of ["outfit-latin-900", "inter-latin-400", "bonko-emoji"]) {
      expect(files.some((file) => file.fileName.includes(family) && file.fileName.endsWith(".woff2"))).toBe(true);
    }
  }, 60_000);
});
