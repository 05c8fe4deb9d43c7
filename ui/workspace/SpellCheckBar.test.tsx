import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { ProofreadingStatus, ScreenplayEditorHandle } from "../editor";
import { memoryStore } from "../editor/proofreading/testing/memoryStore";
import { SpellCheckBar, useSpellCheck } from "./SpellCheckBar";

afterEach(cleanup);

describe("SpellCheckBar", () => {
  test.each<[ProofreadingStatus, string, boolean]>([
    [{ state: "downloading", count: 0 }, "Downloading dictionary (~8 MB, one time)…", false],
    [{ state: "loading", count: 3 }, "Checking spelling…", false],
    [{ state: "error", count: 0 }, "Spell check unavailable", false],
    [{ state: "feedback", count: 0, feedback: "Added “zorp” to dictionary" }, "Added “zorp” to dictionary", false],
    [{ state: "ready", count: 1 }, "1 misspelling", true],
    [{ state: "ready", count: 0 }, "0 misspellings", false],
  ])("%j reads %j", (status, text, buttons) => {
    render(<SpellCheckBar enabled status={status} onToggle={() => {}} editorRef={createRef()} />);
    expect(screen.getByRole("status").textContent).toBe(text);
    expect(screen.queryByRole("button", { name: "Next misspelling" }) !== null).toBe(buttons);
  });

  test("the buttons step through the editor's marks; switched off, no status shows", () => {
    const editorRef = { current: { nextProofreadingIssue: vi.fn(), previousProofreadingIssue: vi.fn() } as unknown as ScreenplayEditorHandle };
    const { rerender } = render(<SpellCheckBar enabled status={{ state: "ready", count: 2 }} onToggle={() => {}} editorRef={editorRef} />);
    fireEvent.click(screen.getByRole("button", { name: "Previous misspelling" }));
    fireEvent.click(screen.getByRole("button", { name: "Next misspelling" }));
    expect(editorRef.current!.previousProofreadingIssue).toHaveBeenCalledTimes(1);
    expect(editorRef.current!.nextProofreadingIssue).toHaveBeenCalledTimes(1);
    rerender(<SpellCheckBar enabled={false} status={{ state: "ready", count: 2 }} onToggle={() => {}} editorRef={editorRef} />);
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("useSpellCheck", () => {
  test("takes the stored switch after the first render and stores every flip", () => {
    const store = memoryStore({ "quillframe:writer:proofreading-enabled": "true" });
    const { result } = renderHook(() => useSpellCheck(store));
    expect(result.current.enabled).toBe(true);
    act(() => result.current.toggle());
    expect(result.current.enabled).toBe(false);
    expect(store.data["quillframe:writer:proofreading-enabled"]).toBe("false");
  });
});
