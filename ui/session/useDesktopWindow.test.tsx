import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import { useDesktopWindow, type DesktopWindowProps } from "./useDesktopWindow";

afterEach(cleanup);

const props = (): DesktopWindowProps => ({
  title: "Pilot",
  isDirty: false,
  confirmClose: async () => true,
  onNew: vi.fn(),
  onOpen: vi.fn(),
  onSave: vi.fn(),
  onSaveAs: vi.fn(),
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe("useDesktopWindow registrations", () => {
  it("undoes registrations that finish after the hook went away, and logs a failed quit listener", async () => {
    const close = deferred<() => void>();
    const quit = deferred<() => void>();
    const undoClose = vi.fn();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const bridge = {
      isDesktop: () => true,
      setTitle: vi.fn(() => Promise.reject(new Error("no window"))),
      onCloseRequested: vi.fn(() => close.promise),
      listen: vi.fn(() => quit.promise),
      invoke: vi.fn(),
    } as unknown as DesktopBridge;
    const { unmount } = renderHook(() => useDesktopWindow(props(), bridge));
    expect(document.title).toBe("Pilot \u2014 QuillFrame Writer"); // a failed native title changes nothing here
    unmount();
    close.resolve(undoClose);
    quit.reject(new Error("event channel down"));
    await Promise.resolve();
    await Promise.resolve();
    expect(undoClose).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith("desktop: could not listen for quit requests", new Error("event channel down"));
    error.mockRestore();
  });

  it("outside the desktop shell asks the browser to hold a dirty page", () => {
    const bridge = { isDesktop: () => false } as unknown as DesktopBridge;
    const { rerender } = renderHook((p: DesktopWindowProps) => useDesktopWindow(p, bridge), { initialProps: props() });
    const clean = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(clean);
    expect(clean.defaultPrevented).toBe(false);
    rerender({ ...props(), isDirty: true });
    const dirty = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(dirty);
    expect(dirty.defaultPrevented).toBe(true);
  });
});
