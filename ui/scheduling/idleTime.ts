/**
 * Waiting for the page to be idle: work the writer is not looking at (the spelling engine's start, the
 * read view's sheets below the fold) runs once the page has painted and has nothing else to do, so it
 * never delays a frame the writer waits for. Where the web view offers no idle callback, a task of its
 * own stands in for it.
 */

type IdleCallback = (callback: () => void, options?: { timeout: number }) => number;

/**
 * Calls `callback` once the page is idle, at the latest after `timeoutMs`; answers a cancel. Without an
 * idle callback (WebKitGTK has none), the time right after the next frame's paint stands in for it: one
 * call per frame, so work cut into small slices never holds a frame back.
 */
export function whenIdle(callback: () => void, timeoutMs: number): () => void {
  const idle = (globalThis as { requestIdleCallback?: IdleCallback }).requestIdleCallback;
  if (typeof idle === "function") {
    const id = idle(callback, { timeout: timeoutMs });
    return () => (globalThis as { cancelIdleCallback?: (id: number) => void }).cancelIdleCallback?.(id);
  }
  let called = false;
  let afterPaint: ReturnType<typeof setTimeout> | undefined;
  const once = () => {
    if (called) return;
    called = true;
    clearTimeout(latest);
    clearTimeout(afterPaint);
    callback();
  };
  // A page that draws no frame (hidden) still gets its work done.
  const latest = setTimeout(once, timeoutMs);
  let frameId: number | undefined;
  if (typeof globalThis.requestAnimationFrame === "function") {
    frameId = globalThis.requestAnimationFrame(() => {
      afterPaint = setTimeout(once, 0);
    });
  } else {
    afterPaint = setTimeout(once, 0);
  }
  return () => {
    called = true;
    clearTimeout(latest);
    clearTimeout(afterPaint);
    if (frameId !== undefined) globalThis.cancelAnimationFrame?.(frameId);
  };
}

/** Resolves after the next frame has painted and the page is idle (at the latest `timeoutMs` later). */
export function afterPaintWhenIdle(timeoutMs = 1000): Promise<void> {
  return new Promise((resolve) => {
    const frame = globalThis.requestAnimationFrame;
    if (typeof frame !== "function") {
      whenIdle(resolve, timeoutMs);
      return;
    }
    // The frame callback runs before the paint; the task after it runs once the frame is on screen.
    frame(() => setTimeout(() => whenIdle(resolve, timeoutMs), 0));
  });
}
