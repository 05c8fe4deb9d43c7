/// <reference types="vitest" />
import { defineConfig, type Plugin } from "vite";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
// @ts-expect-error: a plain JavaScript module of the build tools, without type declarations.
import { startupChunkGuard } from "./tools/page-build/startupChunkGuard.mjs";
// @ts-expect-error: a plain JavaScript module of the build tools, without type declarations.
import { asciiChunks } from "./tools/page-build/asciiChunks.mjs";

const require = createRequire(import.meta.url);

// The maker's web site: the same build-time setting the native build compiles in (scripts/build.sh
// passes it to both), with its default written once in config/build_defaults.json.
const buildDefaults = require("./config/build_defaults.json") as { siteBaseUrl: string; updateManifestUrl: string };
const SITE_BASE_URL = process.env.QF_SITE_BASE_URL || buildDefaults.siteBaseUrl;
// The page names the update server's host (never the whole manifest address): the same setting.
const UPDATE_HOST = new URL(process.env.QF_UPDATE_MANIFEST_URL || buildDefaults.updateManifestUrl).hostname;

/** Where an installed package lives (also for packages whose exports do not list package.json). */
function packageRoot(pkg: string): string {
  for (const folder of require.resolve.paths(pkg) ?? []) {
    if (existsSync(join(folder, pkg, "package.json"))) return join(folder, pkg);
  }
  throw new Error(`package ${pkg} is not installed`);
}

/**
 * Files of npm packages that the page serves under its own paths, copied at build time (and served by
 * the development server) instead of being committed: `files` maps each served name to its path in
 * the package.
 */
function packageFiles(pkg: string, folder: string, files: Record<string, string>): Plugin {
  const root = packageRoot(pkg);
  const read = (name: string) => readFileSync(join(root, files[name]));
  const typeOf = (name: string) =>
    name.endsWith(".txt") ? "text/plain" : name.endsWith(".wasm") ? "application/wasm" : "font/ttf";
  return {
    name: `quillframe-package-files:${pkg}`,
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0];
        const name = path.startsWith(`/${folder}/`) ? path.slice(folder.length + 2) : "";
        if (!Object.hasOwn(files, name)) return next();
        res.setHeader("Content-Type", typeOf(name));
        res.end(read(name));
      });
    },
    generateBundle() {
      for (const name of Object.keys(files)) {
        this.emitFile({ type: "asset", fileName: `${folder}/${name}`, source: read(name) });
      }
    },
  };
}

// The screenplay font, under the names the page and the PDF writer ask for.
const courierPrime = () =>
  packageFiles("@expo-google-fonts/courier-prime", "fonts/courier-prime", {
    "CourierPrime-Regular.ttf": "400Regular/CourierPrime_400Regular.ttf",
    "CourierPrime-Bold.ttf": "700Bold/CourierPrime_700Bold.ttf",
    "CourierPrime-Italic.ttf": "400Regular_Italic/CourierPrime_400Regular_Italic.ttf",
    "CourierPrime-BoldItalic.ttf": "700Bold_Italic/CourierPrime_700Bold_Italic.ttf",
    "OFL.txt": "LICENSE_FONT",
  });

// The proofreading engine's WebAssembly (Harper's slim build), loaded by the page from its own origin
// (ui/editor/proofreading/harperLoader.ts asks for this path).
const proofreadingEngine = () =>
  packageFiles("harper.js", "proofreading", {
    "harper_wasm_slim_bg.wasm": "dist/harper_wasm_slim_bg.wasm",
    "LICENSE.txt": "LICENSE",
  });

// The shaping engine's WebAssembly (HarfBuzz), fetched by the PDF writer from the page's own origin
// (ui/layout/shaping.ts asks for this path).
const shapingEngine = () =>
  packageFiles("harfbuzzjs", "shaping", {
    "harfbuzz.wasm": "dist/harfbuzz.wasm",
    "LICENSE.txt": "LICENSE",
  });

/**
 * harfbuzzjs starts its WebAssembly as it is imported (a top-level await), from a file beside its
 * script. The PDF writer runs in a worker built as one classic script started from a blob, where neither
 * works: in the page's build the package waits to be started, and the writer starts it with the page's
 * copy of the WebAssembly (shaping.ts).
 */
function shapingEngineStartedByThePage(): Plugin {
  const start = "init(await createHarfBuzz());";
  const located = 'new URL("harfbuzz.wasm",import.meta.url).href';
  return {
    name: "quillframe-shaping-engine-start",
    enforce: "pre",
    transform(code, id) {
      const path = id.split("?")[0]!;
      if (path.endsWith("/node_modules/harfbuzzjs/dist/index.mjs")) {
        if (!code.includes(start)) throw new Error("harfbuzzjs no longer starts as this build expects: see vite.config.ts");
        return code.replace(
          start,
          "let started = null;\nexport function startHarfBuzz(moduleArg) { return (started ??= createHarfBuzz(moduleArg).then(init)); }",
        );
      }
      // The page gives the engine its WebAssembly itself: the package's own copy is not emitted again.
      if (path.endsWith("/node_modules/harfbuzzjs/dist/harfbuzz.js") && code.includes(located)) {
        return code.replace(located, '"harfbuzz.wasm"');
      }
      return undefined;
    },
  };
}

export default defineConfig({
  root: "ui",
  base: "/",
  publicDir: false,
  plugins: [courierPrime(), proofreadingEngine(), shapingEngine(), shapingEngineStartedByThePage(), startupChunkGuard(), asciiChunks()],
  // ASCII scripts (strings and templates escaped; asciiChunks escapes the regular expressions): WebKit then
  // holds and parses the start-up chunk as one-byte text.
  esbuild: { jsx: "automatic", charset: "ascii" },
  define: { __QF_SITE_BASE_URL__: JSON.stringify(SITE_BASE_URL), __QF_UPDATE_HOST__: JSON.stringify(UPDATE_HOST) },
  // Workers start from blob URLs (the only worker source the content security policy admits), where a
  // script cannot load further chunks: each worker is built as one classic script.
  worker: {
    format: "iife",
    plugins: () => [shapingEngineStartedByThePage()],
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  // Served to the development page as the package is, so that the build's start of it applies.
  optimizeDeps: { exclude: ["harfbuzzjs"] },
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
    include: ["ui/**/*.test.{ts,tsx}", "tools/page-build/**/*.test.mjs"],
    environment: "happy-dom",
    reporters: ["default"],
    setupFiles: ["tools/page-tests/setup.ts"],
    // Hang guards: a test that waits for the machine is not failed for a loaded machine's slowness.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
