// Set-up of the page tests (vitest), never loaded by the program.
// Waits in the page tests are hang guards, not speed checks: a loaded two-core machine can take
// seconds for what takes milliseconds on a quiet one, so a wait for what a test expects to appear
// gives it far more than a second before it fails.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 20_000 });
