/**
 * Runs whole-document operations one at a time, in the order they were asked for. A rejected
 * operation is handed to `onError` and answers undefined; the next one still runs. `onSettled` runs
 * after every operation, whatever its outcome.
 */
export class OperationQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private pending = 0;

  constructor(
    private readonly onError: (error: unknown) => void,
    private readonly onSettled: () => void,
  ) {}

  enqueue<T>(operation: () => Promise<T>): Promise<T | undefined> {
    this.pending += 1;
    const run = this.tail
      .then(operation)
      .then(
        (value) => value,
        (error: unknown) => {
          this.onError(error);
          return undefined;
        },
      )
      .finally(() => {
        this.pending -= 1;
        this.onSettled();
      });
    this.tail = run;
    return run;
  }

  /** Resolves once no operation is queued or running, including ones queued while waiting. */
  async drained(): Promise<void> {
    while (this.pending > 0) await this.tail.catch(() => undefined);
  }
}
