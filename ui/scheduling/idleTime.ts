/**
 * Waiting for the page to be idle: work the writer is not looking at (the spelling engine's start, the
 * read view's sheets below the fold) runs once the page has painted and has nothing else to do, so it
 * never delays a frame the writer waits for. Where the web view offers no idle callback, a task of its
 * own stands in for it.
 */

type IdleCallback = (callback: () => void, options?: { timeout: number }) => number;

/**
 * Runs `callback` in a task posted behind every task queued so far, and answers a cancel: a message
 * posted on receiving a message of its own. Messages keep their order, so every message posted before
 * the first is delivered before the second, and the engine runs the timers already due first.
 */
function behindQueuedTasks(callback: () => void): () => void {
  if (typeof MessageChannel !== "function") {
    const timer = setTimeout(callback, 0);
    return () => clearTimeout(timer);
  }
  const channel = new MessageChannel();
  let hops = 0;
  channel.port1.onmessage = () => {
    if (++hops < 2) {
      channel.port2.postMessage(null);
      return;
    }
    channel.port1.close();
    callback();
  };
  channel.port2.postMessage(null);
  return () => channel.port1.close();
}

/**
 * Calls `callback` once the page is idle, at the latest after `timeoutMs`; answers a cancel. Without an
 * idle callback (WebKitGTK has none), the time after the next frame's paint stands in for it, behind the
 * tasks the frame's callbacks queued (the frame's own follow-up comes first): one call per frame, so work
 * cut into small slices never holds a frame back.
 */
export function whenIdle(callback: () => void, timeoutMs: number): () => void {
  const idle = (globalThis as { requestIdleCallback?: IdleCallback }).requestIdleCallback;
  if (typeof idle === "function") {
    const id = idle(callback, { timeout: timeoutMs });
    return () => (globalThis as { cancelIdleCallback?: (id: number) => void }).cancelIdleCallback?.(id);
  }
  let called = false;
  let cancelAfterPaint: (() => void) | undefined;
  const once = () => {
    if (called) return;
    called = true;
    clearTimeout(latest);
    cancelAfterPaint?.();
    callback();
  };
  // A page that draws no frame (hidden) still gets its work done.
  const latest = setTimeout(once, timeoutMs);
  let frameId: number | undefined;
  if (typeof globalThis.requestAnimationFrame === "function") {
    frameId = globalThis.requestAnimationFrame(() => {
      cancelAfterPaint = behindQueuedTasks(once);
    });
  } else {
    cancelAfterPaint = behindQueuedTasks(once);
  }
  return () => {
    called = true;
    clearTimeout(latest);
    cancelAfterPaint?.();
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
