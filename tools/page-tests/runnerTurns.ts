// A turn for the test runner before a long page test.
//
// Vitest's worker sends the main process a status update as each test starts, and fails the whole run
// ("Timeout calling onTaskUpdate") when the answer has not been taken in a minute later. The worker
// takes answers in only between turns of its event loop: a test whose synchronous work (or promises that
// settle at once) lasts a minute on a loaded machine leaves it none, and every test passes while the run
// fails. The runner sends nothing more that waits for an answer until the test ends, so a long test that
// first lets the answer in can take as long as it needs.

// Taken before a test can install fake timers.
const realSetTimeout = globalThis.setTimeout;
const clock = () => Number(process.hrtime.bigint()) / 1e6;

const SETTLE_MS = 500;

/**
 * At the start of a long test: half a second of event-loop turns, in which the update sent as the test
 * began goes out (updates go out at most every 100 ms) and its answer, even from a loaded machine, is
 * taken in.
 */
export async function runnerCaughtUp(): Promise<void> {
  const start = clock();
  while (clock() - start < SETTLE_MS) await new Promise((resolve) => realSetTimeout(resolve, 10));
}
