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

describe("closing with a saved change the sync has not sent", () => {
  type Handler = (payload?: unknown) => Promise<void>;
  function desktop(answer: boolean) {
    let quit: Handler | null = null;
    let close: ((event: { preventDefault(): void }) => Promise<void>) | null = null;
    const bridge = {
      isDesktop: () => true,
      setTitle: vi.fn(async () => undefined),
      onCloseRequested: vi.fn(async (handler: typeof close) => ((close = handler), () => undefined)),
      listen: vi.fn(async (_event: string, handler: Handler) => ((quit = handler), () => undefined)),
      invoke: vi.fn(async () => null),
      message: vi.fn(async () => answer),
    };
    return { bridge, quit: () => quit!(), close: () => close! };
  }

  it("Quit and the window's close wait for the send, and ask only when a change is left", async () => {
    // Rows: what is left unsent after the bounded send, the writer's answer, whether the program goes.
    const rows: { unsent: string[]; answer: boolean; goes: boolean }[] = [
      { unsent: [], answer: false, goes: true },
      { unsent: ["/scripts/Pilot.fountain"], answer: true, goes: true },
      { unsent: ["/scripts/Pilot.fountain"], answer: false, goes: false },
    ];
    for (const row of rows) {
      const rig = desktop(row.answer);
      const sendBeforeClose = vi.fn(async () => row.unsent);
      const { unmount } = renderHook(() => useDesktopWindow({ ...props(), sendBeforeClose }, rig.bridge as unknown as DesktopBridge));
      await vi.waitFor(() => expect(rig.bridge.listen).toHaveBeenCalled(), { timeout: 20_000 });
      await rig.quit();
      expect(sendBeforeClose).toHaveBeenCalledTimes(1);
      expect((rig.bridge.invoke.mock.calls as unknown as [string][]).some(([command]) => command === "quit")).toBe(row.goes);
      expect(rig.bridge.message).toHaveBeenCalledTimes(row.unsent.length === 0 ? 0 : 1);
      if (row.unsent.length > 0) {
        const [text, options] = rig.bridge.message.mock.calls[0] as unknown as [string, { okLabel: string; cancelLabel: string }];
        expect(text).toContain("\u201cPilot.fountain\u201d has not reached QuillFrame yet. It goes up at the next start");
        expect(options).toMatchObject({ okLabel: "Quit", cancelLabel: "Keep open" });
      }

      let prevented = false;
      await rig.close()({ preventDefault: () => void (prevented = true) });
      expect(sendBeforeClose).toHaveBeenCalledTimes(2);
      expect(prevented).toBe(!row.goes);
      unmount();
    }
  });

  it("a window that keeps unsaved changes sends nothing", async () => {
    const rig = desktop(true);
    const sendBeforeClose = vi.fn(async () => []);
    renderHook(() => useDesktopWindow({ ...props(), isDirty: true, confirmClose: async () => false, sendBeforeClose }, rig.bridge as unknown as DesktopBridge));
    await vi.waitFor(() => expect(rig.bridge.listen).toHaveBeenCalled(), { timeout: 20_000 });
    await rig.quit();
    expect(sendBeforeClose).not.toHaveBeenCalled();
    expect(rig.bridge.invoke).not.toHaveBeenCalledWith("quit");
  });
});
