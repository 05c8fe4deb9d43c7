import { describe, expect, it, vi } from "vitest";
import type { ScreenplayEditorHandle } from "../editor";
import { forwardingEditorHandle } from "./editorHandle";

describe("the workspace's editor handle", () => {
  it("answers safely before the editor exists, then forwards to it", () => {
    const live: { current: ScreenplayEditorHandle | null } = { current: null };
    const handle = forwardingEditorHandle(live);
    expect(handle.getCursor()).toBe(0);
    expect(handle.getHistoryState()).toEqual({ canUndo: false, canRedo: false });
    expect(() => handle.replaceDocument("x", 0)).not.toThrow();
    const replaceDocument = vi.fn();
    live.current = { getCursor: () => 7, replaceDocument } as unknown as ScreenplayEditorHandle;
    expect(handle.getCursor()).toBe(7);
    handle.replaceDocument("text", 2, { allowWhileReadOnly: true });
    expect(replaceDocument).toHaveBeenCalledWith("text", 2, { allowWhileReadOnly: true });
  });
});
