/**
 * Holds on the page's long tasks. Some work must leave the page before a task that holds the page's one
 * thread for seconds (the parse of a long script) starts: a recovery copy taken after such a task lands
 * seconds late, and its request cannot even be handed to the native side while the page is held. Whoever
 * has such work due takes a hold; a long task waits until no hold is left, or until the longest wait has
 * passed, so a hold that is never released delays the task but never stops it.
 */

/** The longest a long task waits for the holds: past it the task runs all the same. */
export const LONGEST_HOLD_MS = 15_000;

export class LongTaskHolds {
  private readonly holds = new Set<symbol>();
  private readonly waiting = new Set<() => void>();

  /**
   * Takes a hold; answers its release (releasing twice is releasing once). The waiting tasks run once the
   * code that released the last hold has returned (not inside it), unless a new hold was taken by then.
   */
  hold(): () => void {
    const hold = Symbol("hold");
    this.holds.add(hold);
    return () => {
      if (!this.holds.delete(hold) || this.holds.size > 0) return;
      queueMicrotask(() => {
        if (this.holds.size > 0) return;
        for (const run of [...this.waiting]) run();
      });
    };
  }

  /**
   * Runs `task` once no hold is left (at once, in this call, when there is none), at the latest after
   * `longestMs`; answers a cancel.
   */
  whenFree(task: () => void, longestMs = LONGEST_HOLD_MS): () => void {
    if (this.holds.size === 0) {
      task();
      return () => undefined;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = () => {
      this.waiting.delete(run);
      clearTimeout(timer);
      task();
    };
    this.waiting.add(run);
    timer = setTimeout(run, longestMs);
    return () => {
      this.waiting.delete(run);
      clearTimeout(timer);
    };
  }
}

/** The page's one set of holds: the session's recovery copies take them, the editor's parse waits for them. */
export const pageLongTaskHolds = new LongTaskHolds();
