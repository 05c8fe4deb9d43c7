// The writer's main road against the real program: the end-to-end session files only, in Node, one
// at a time (every test starts the program on the suite's own X display).
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: ".",
    include: ["e2e/session*.e2e.test.ts"],
    environment: "node",
    fileParallelism: false,
    // Hang guards only: a start that cannot come fails on its own within the launcher's bound, and a test
    // that starts the program twice on a loaded two-core machine takes a minute.
    testTimeout: 240_000,
    hookTimeout: 90_000,
  },
});
