// Set-up of the page tests (vitest), never loaded by the program.
// Waits in the page tests are hang guards, not speed checks: a loaded two-core machine can take
// seconds for what takes milliseconds on a quiet one, so a wait for what a test expects to appear
// gives it far more than a second before it fails.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 20_000 });

// The page map's code loads on first use in the page; the tests have it from the start, so a component's
// first parse happens where the test mounts it (its wait for the code has tests of its own).
await import("../../ui/editor/pageMapLoading").then(({ pageMapCode }) => pageMapCode.load());
