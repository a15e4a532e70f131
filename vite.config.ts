import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The page runs in QtWebEngine 6.4, whose engine is Chromium 102: both the
// script and the style sheet are lowered to what that engine understands.
const engine = "chrome102";

// What the minifier cannot lower for that engine, or may leave behind, and
// which Chromium 102 would drop silently: better to fail the build. A bare "&"
// in minified CSS is a nesting selector unless a string holds it, and this
// page's CSS has no such strings.
const tooNewForEngine = /oklch\(|color-mix\(|:has\(|&/;

function refuseCssTooNewForEngine(): Plugin {
  return {
    name: "bonko:css-for-engine",
    apply: "build",
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type !== "asset" || !file.fileName.endsWith(".css")) continue;
        const match = tooNewForEngine.exec(String(file.source));
        if (match) this.error(`${file.fileName} uses "${match[0]}", which ${engine} does not understand`);
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), refuseCssTooNewForEngine()],
  build: {
    target: engine,
    cssTarget: engine,
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
