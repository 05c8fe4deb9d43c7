/**
 * For tests under fake timers: a page like WebKitGTK's, with frames drawn on demand, no idle callback,
 * and message channels whose messages arrive as timer tasks in the order they were posted.
 */
import { vi } from "vitest";

class QueuedMessageChannel {
  private closed = false;
  readonly port1 = {
    onmessage: null as ((event: { data: unknown }) => void) | null,
    close: () => {
      this.closed = true;
    },
  };
  readonly port2 = {
    postMessage: (data: unknown) => {
      setTimeout(() => {
        if (!this.closed) this.port1.onmessage?.({ data });
      }, 0);
    },
  };
}

/** Stubs the page's globals; `paint()` runs the frame callbacks waiting. */
export function stubPageWithoutIdleCallback(): { paint: () => void } {
  const frames: Array<() => void> = [];
  vi.stubGlobal("requestIdleCallback", undefined);
  vi.stubGlobal("requestAnimationFrame", (frame: () => void) => frames.push(frame));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  vi.stubGlobal("MessageChannel", QueuedMessageChannel);
  return { paint: () => frames.splice(0).forEach((frame) => frame()) };
}
