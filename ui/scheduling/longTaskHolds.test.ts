import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LONGEST_HOLD_MS, LongTaskHolds } from "./longTaskHolds";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("holds on the page's long tasks", () => {
  it("a task runs at once without holds, and after the last of several holds is released", async () => {
    const holds = new LongTaskHolds();
    const first = vi.fn();
    holds.whenFree(first);
    expect(first).toHaveBeenCalledTimes(1);

    const a = holds.hold();
    const b = holds.hold();
    const task = vi.fn();
    holds.whenFree(task);
    a();
    a(); // released twice: still one release, b still holds
    await Promise.resolve();
    expect(task).not.toHaveBeenCalled();
    b();
    const c = holds.hold(); // taken again before the task's turn: it waits on
    await Promise.resolve();
    expect(task).not.toHaveBeenCalled();
    c();
    expect(task).not.toHaveBeenCalled(); // not inside the release
    await Promise.resolve();
    expect(task).toHaveBeenCalledTimes(1);
    holds.hold()(); // a later hold and release does not run it again
    await Promise.resolve();
    expect(task).toHaveBeenCalledTimes(1);
  });

  it("a hold never released delays the task by the longest wait only; a cancelled task never runs", () => {
    const holds = new LongTaskHolds();
    holds.hold();
    const task = vi.fn();
    const cancelled = vi.fn();
    holds.whenFree(task);
    holds.whenFree(cancelled)();
    vi.advanceTimersByTime(LONGEST_HOLD_MS - 1);
    expect(task).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(task).toHaveBeenCalledTimes(1);
    expect(cancelled).not.toHaveBeenCalled();
  });
});
