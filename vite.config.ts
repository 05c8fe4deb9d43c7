/// <reference types="vitest" />
import { defineConfig, type Plugin } from "vite";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";

const require = createRequire(import.meta.url);

// The maker's web site: the same build-time setting the native build compiles in (scripts/build.sh
// passes it to both), with its default written once in config/build_defaults.json.
const buildDefaults = require("./config/build_defaults.json") as { siteBaseUrl: string };
const SITE_BASE_URL = process.env.QF_SITE_BASE_URL || buildDefaults.siteBaseUrl;

// The screenplay font is not committed: it is copied from the npm package that ships it,
// under the names the page and the PDF writer ask for.
const COURIER_PRIME: Record<string, string> = {
  "CourierPrime-Regular.ttf": "400Regular/CourierPrime_400Regular.ttf",
  "CourierPrime-Bold.ttf": "700Bold/CourierPrime_700Bold.ttf",
  "CourierPrime-Italic.ttf": "400Regular_Italic/CourierPrime_400Regular_Italic.ttf",
  "CourierPrime-BoldItalic.ttf": "700Bold_Italic/CourierPrime_700Bold_Italic.ttf",
  "OFL.txt": "LICENSE_FONT",
};

function courierPrime(): Plugin {
  const root = dirname(require.resolve("@expo-google-fonts/courier-prime/package.json"));
  const read = (name: string) => readFileSync(join(root, COURIER_PRIME[name]));
  return {
    name: "quillframe-courier-prime",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const m = /^\/fonts\/courier-prime\/([^/?]+)/.exec(req.url ?? "");
        if (!m || !(m[1] in COURIER_PRIME)) return next();
        res.setHeader("Content-Type", m[1].endsWith(".txt") ? "text/plain" : "font/ttf");
        res.end(read(m[1]));
      });
    },
    generateBundle() {
      for (const name of Object.keys(COURIER_PRIME)) {
        this.emitFile({ type: "asset", fileName: `fonts/courier-prime/${name}`, source: read(name) });
      }
    },
  };
}

export default defineConfig({
  root: "ui",
  base: "/",
  publicDir: false,
  plugins: [courierPrime()],
  esbuild: { jsx: "automatic" },
  define: { __QF_SITE_BASE_URL__: JSON.stringify(SITE_BASE_URL) },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4096,
  },
  server: { port: 1420, strictPort: true },
  test: {
    root: ".",
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "happy-dom",
    reporters: ["default"],
  },
});
