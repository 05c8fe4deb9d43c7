import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recentFileLabel } from "./recentFileLabel";
import { usePulledFlag } from "./usePulledFlag";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("usePulledFlag", () => {
  it("is set while pulledAt is, and calls the latest dismiss 6 s after the last new value", () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { result, rerender } = renderHook(({ at, dismiss }) => usePulledFlag(at, dismiss), {
      initialProps: { at: null as string | null, dismiss: first },
    });
    expect(result.current).toBe(false);
    rerender({ at: "t1", dismiss: first });
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(5_000));
    rerender({ at: "t2", dismiss: latest }); // restarts the wait
    act(() => vi.advanceTimersByTime(5_999));
    expect(first).not.toHaveBeenCalled();
    expect(latest).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(latest).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });
});

describe("recentFileLabel", () => {
  it.each([
    [new Set(["/a.fountain"]), "a.fountain \u00b7 Synced with QuillFrame"],
    [new Set<string>(), "a.fountain"],
  ])("%s", (linked, label) => expect(recentFileLabel({ path: "/a.fountain", name: "a.fountain" }, linked)).toBe(label));
});
