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

// Only the page's own files, served by the program under its origin: its module
// script, style sheet, fonts and pictures. No inline script, no eval, no frames,
// no plugins, no form posts, nothing from another origin. React sets styles
// through the style object, which a policy does not govern, so no inline style
// has to be allowed. The engine is told this in the page itself (it has no way
// to add a response header to the program's own scheme); the development server
// injects inline scripts of its own, so the policy goes into built pages only.
const contentSecurityPolicy = [
  "default-src 'none'",
  "script-src 'self'",
  "style-src 'self'",
  "font-src 'self'",
  "img-src 'self'",
  "connect-src 'self'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

function contentSecurityPolicyInBuild(): Plugin {
  return {
    name: "bonko:content-security-policy",
    apply: "build",
    transformIndexHtml: () => [
      {
        tag: "meta",
        attrs: { "http-equiv": "Content-Security-Policy", content: contentSecurityPolicy },
        injectTo: "head-prepend",
      },
    ],
  };
}

export default defineConfig({
  plugins: [react(), refuseCssTooNewForEngine(), contentSecurityPolicyInBuild()],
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
