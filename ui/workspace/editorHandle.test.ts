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

  it("tells the workspace about every whole new text, after the editor has it", () => {
    const order: string[] = [];
    const live = { current: { replaceDocument: () => order.push("editor"), setCursor: () => order.push("cursor") } as unknown as ScreenplayEditorHandle };
    const handle = forwardingEditorHandle(live, () => order.push("replaced"));
    handle.replaceDocument("new script", 0, { allowWhileReadOnly: true });
    handle.setCursor(3);
    expect(order).toEqual(["editor", "replaced", "cursor"]);
  });
});
