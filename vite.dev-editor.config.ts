/** Builds the development page that mounts the editor alone, for the browser tests and benchmarks. */
import { fileURLToPath } from "node:url";
import { mergeConfig } from "vite";
import productConfig from "./vite.config";

export default mergeConfig(productConfig, {
  build: {
    outDir: fileURLToPath(new URL("./build/dev-editor", import.meta.url)),
    emptyOutDir: true,
    rollupOptions: { input: fileURLToPath(new URL("./ui/dev/editor.html", import.meta.url)) },
  },
});
