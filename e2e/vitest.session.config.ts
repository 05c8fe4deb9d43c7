// The writer's main road against the real program: the end-to-end session files only, in Node, one
// at a time (every test starts the program on the suite's own X display).
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: ".",
    include: ["e2e/session*.e2e.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
