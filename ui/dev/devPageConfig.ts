// The Vite configuration of a stand-alone development page (ui/dev/<name>.html built into build/<name>),
// apart from the product build, which stays one page. It reuses the product config's plugins (the
// screenplay font) and its worker build, but not the guard over the product's start-up chunk: a
// development page may load the PDF writer at once.
import { fileURLToPath } from "node:url";
import { defineConfig, type PluginOption, type UserConfig } from "vite";
// @ts-expect-error: a plain JavaScript module of the build tools, without type declarations.
import { STARTUP_CHUNK_GUARD } from "../../tools/page-build/startupChunkGuard.mjs";
import product from "../../vite.config";

const isStartupGuard = (plugin: PluginOption) => typeof plugin === "object" && plugin !== null && "name" in plugin && plugin.name === STARTUP_CHUNK_GUARD;

export function devPageConfig(name: string): UserConfig {
  return defineConfig({
    root: fileURLToPath(new URL(".", import.meta.url)),
    base: "/",
    publicDir: false,
    plugins: product.plugins?.filter((plugin) => !isStartupGuard(plugin)),
    worker: product.worker,
    esbuild: { jsx: "automatic" },
    logLevel: "error",
    build: {
      outDir: fileURLToPath(new URL(`../../build/${name}`, import.meta.url)),
      emptyOutDir: true,
      target: "es2022",
      rollupOptions: { input: fileURLToPath(new URL(`./${name}.html`, import.meta.url)) },
      chunkSizeWarningLimit: 8192,
    },
  });
}
