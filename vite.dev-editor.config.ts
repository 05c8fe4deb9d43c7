/**
 * Builds the development pages for the browser tests and benchmarks: the editor alone, and a bare
 * CodeMirror editor to compare it with.
 */
import { fileURLToPath } from "node:url";
import { mergeConfig } from "vite";
import productConfig from "./vite.config";

export default mergeConfig(productConfig, {
  build: {
    outDir: fileURLToPath(new URL("./build/dev-editor", import.meta.url)),
    emptyOutDir: true,
    rollupOptions: {
      input: [
        fileURLToPath(new URL("./ui/dev/editor.html", import.meta.url)),
        fileURLToPath(new URL("./ui/dev/bare-editor.html", import.meta.url)),
      ],
    },
  },
});
