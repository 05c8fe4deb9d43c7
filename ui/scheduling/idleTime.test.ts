import { afterEach, describe, expect, it, vi } from "vitest";
import { afterPaintWhenIdle, whenIdle } from "./idleTime";
import { stubPageWithoutIdleCallback } from "./testing/pageWithoutIdleCallback";

describe("waiting for an idle page where the web view has no idle callback", () => {
  let paint: () => void;
  const stubFrames = () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    ({ paint } = stubPageWithoutIdleCallback());
  };
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("runs the work after the next frame, behind the tasks that frame queued, once; a cancel stops it", async () => {
    stubFrames();
    const order: string[] = [];
    whenIdle(() => order.push("work"), 500);
    await vi.advanceTimersByTimeAsync(100);
    expect(order).toEqual([]);
    // Later callbacks of the same frame queue a message and a timer of their own.
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => order.push("the frame's message");
      channel.port2.postMessage(null);
      setTimeout(() => order.push("the frame's timer"), 0);
    });
    paint();
    await vi.advanceTimersByTimeAsync(10);
    expect(order).toEqual(["the frame's message", "the frame's timer", "work"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(order.filter((step) => step === "work")).toHaveLength(1);

    const cancelled = vi.fn();
    const cancelBeforeFrame = whenIdle(cancelled, 500);
    cancelBeforeFrame();
    paint();
    const cancelAfterFrame = whenIdle(cancelled, 500);
    paint();
    cancelAfterFrame();
    await vi.advanceTimersByTimeAsync(1000);
    expect(cancelled).not.toHaveBeenCalled();
  });

  it("runs the work after its time-out when no frame comes (a hidden page)", async () => {
    stubFrames();
    const work = vi.fn();
    whenIdle(work, 500);
    await vi.advanceTimersByTimeAsync(499);
    expect(work).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(work).toHaveBeenCalledTimes(1);
  });

  it("resolves after a frame has painted, and then the page is idle", async () => {
    stubFrames();
    let resolved = false;
    void afterPaintWhenIdle(1000).then(() => (resolved = true));
    await vi.advanceTimersByTimeAsync(50);
    expect(resolved).toBe(false);
    paint();
    await vi.advanceTimersByTimeAsync(0);
    paint();
    await vi.advanceTimersByTimeAsync(10);
    expect(resolved).toBe(true);
  });
});
