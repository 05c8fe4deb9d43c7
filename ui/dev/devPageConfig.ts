// The Vite configuration of a stand-alone development page (ui/dev/<name>.html built into build/<name>),
// apart from the product build, which stays one page. It reuses the product config's plugins (the
// screenplay font) and its worker build.
import { fileURLToPath } from "node:url";
import { defineConfig, type UserConfig } from "vite";
import product from "../../vite.config";

export function devPageConfig(name: string): UserConfig {
  return defineConfig({
    root: fileURLToPath(new URL(".", import.meta.url)),
    base: "/",
    publicDir: false,
    plugins: product.plugins,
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
