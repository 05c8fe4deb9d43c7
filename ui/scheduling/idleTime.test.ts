import { afterEach, describe, expect, it, vi } from "vitest";
import { afterPaintWhenIdle, whenIdle } from "./idleTime";

describe("waiting for an idle page where the web view has no idle callback", () => {
  const frames: Array<() => void> = [];
  const paint = () => frames.splice(0).forEach((frame) => frame());
  const stubFrames = () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    vi.stubGlobal("requestIdleCallback", undefined);
    vi.stubGlobal("requestAnimationFrame", (frame: () => void) => frames.push(frame));
    vi.stubGlobal("cancelAnimationFrame", () => {});
  };
  afterEach(() => {
    frames.length = 0;
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("runs the work right after the next frame, once; a cancel stops it", async () => {
    stubFrames();
    const work = vi.fn();
    whenIdle(work, 500);
    await vi.advanceTimersByTimeAsync(100);
    expect(work).not.toHaveBeenCalled();
    paint();
    await vi.advanceTimersByTimeAsync(0);
    expect(work).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(work).toHaveBeenCalledTimes(1);

    const cancelled = vi.fn();
    whenIdle(cancelled, 500)();
    paint();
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
    await vi.advanceTimersByTimeAsync(0);
    expect(resolved).toBe(true);
  });
});
