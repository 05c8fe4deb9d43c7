// Builds the import and export benchmark page (ui/dev/formats-bench.html) into build/formats-bench,
// apart from the product build. It reuses the product config's plugins (the screenplay font).
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import product from "../../vite.config";

const here = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: here,
  base: "/",
  publicDir: false,
  plugins: product.plugins,
  worker: product.worker,
  logLevel: "error",
  build: {
    outDir: fileURLToPath(new URL("../../build/formats-bench", import.meta.url)),
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: { input: fileURLToPath(new URL("./formats-bench.html", import.meta.url)) },
    chunkSizeWarningLimit: 8192,
  },
});
