// Builds the stand-alone read-view page (ui/dev/read-view.html) into build/read-view, apart from the
// product build, which stays one page. It reuses the product config's plugins (the screenplay font).
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import product from "../../vite.config";

const here = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: here,
  base: "/",
  publicDir: false,
  plugins: product.plugins,
  esbuild: { jsx: "automatic" },
  logLevel: "error",
  build: {
    outDir: fileURLToPath(new URL("../../build/read-view", import.meta.url)),
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: { input: fileURLToPath(new URL("./read-view.html", import.meta.url)) },
    chunkSizeWarningLimit: 8192,
  },
});
