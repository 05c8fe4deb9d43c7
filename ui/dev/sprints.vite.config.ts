// Builds the stand-alone writing-sprint page (ui/dev/sprints.html) into build/sprints, apart from the
// product build, which stays one page.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const here = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: here,
  base: "/",
  publicDir: false,
  esbuild: { jsx: "automatic" },
  logLevel: "error",
  build: {
    outDir: fileURLToPath(new URL("../../build/sprints", import.meta.url)),
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: { input: fileURLToPath(new URL("./sprints.html", import.meta.url)) },
  },
});
