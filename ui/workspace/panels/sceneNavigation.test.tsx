import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { SceneAnchor, ScreenplayEditorHandle } from "../../editor";
import { sceneHeadingLine } from "./sceneJump";
import { type SceneNavigationOptions, useSceneNavigation } from "./useSceneNavigation";
import type { WorkspaceMode } from "./workspaceMode";

const SCRIPT = "Title: X\n\nINT. KITCHEN - NIGHT\n\nMary.\n\nEXT. STREET - DAY\n\nA car.\n";

test.each<[string, string, number, number | null]>([
  ["the first heading", SCRIPT, 1, 2],
  ["the second heading", SCRIPT, 2, 6],
  ["no such heading", SCRIPT, 3, null],
  ["Windows line breaks count as the editor counts them", SCRIPT.replace(/\n/g, "\r\n"), 2, 6],
])("sceneHeadingLine: %s", (_, text, sceneNo, line) => {
  expect(sceneHeadingLine(text, sceneNo)).toBe(line);
});

describe("useSceneNavigation", () => {
  let frames: FrameRequestCallback[];
  const flushFrames = () => act(() => frames.splice(0).forEach((run) => run(0)));
  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
  });
  afterEach(() => vi.unstubAllGlobals());

  function setup(mode: WorkspaceMode = "write", body: HTMLElement | null = null) {
    const editor = { jumpToLine: vi.fn(), getCursor: vi.fn(() => SCRIPT.indexOf("EXT.")) };
    const setMode = vi.fn();
    const onSceneSelect = vi.fn();
    const props = (anchor: SceneAnchor | null, m: WorkspaceMode): SceneNavigationOptions => ({
      mode: m,
      setMode,
      selectedAnchor: anchor,
      editorHandleRef: { current: editor as unknown as ScreenplayEditorHandle },
      previewBodyRef: { current: body },
      readText: () => SCRIPT,
      onSceneSelect,
    });
    const hook = renderHook(({ anchor, m }) => useSceneNavigation(props(anchor, m)), {
      initialProps: { anchor: null as SceneAnchor | null, m: mode },
    });
    // What the parse hook does on onSceneSelect: a new anchor at line 1 of the scene.
    const select = (sceneNo: number, m: WorkspaceMode = mode) => hook.rerender({ anchor: { scene_no: sceneNo, line_no: 1 }, m });
    return { hook, editor, setMode, onSceneSelect, select };
  }

  test("picking the same scene twice moves the editor to its heading both times, with focus in Write mode", () => {
    const { hook, editor, onSceneSelect, select } = setup();
    for (let i = 0; i < 2; i++) {
      act(() => hook.result.current.pickScene(2));
      select(2);
    }
    expect(onSceneSelect.mock.calls).toEqual([[2], [2]]);
    expect(editor.jumpToLine.mock.calls).toEqual([[7, { focus: true }], [7, { focus: true }]]);
  });

  test("an anchor that was not picked (the first parse) moves no editor; in Read mode a pick moves it without focus", () => {
    const { hook, editor, select } = setup("preview");
    select(1);
    expect(editor.jumpToLine).not.toHaveBeenCalled();
    act(() => hook.result.current.pickScene(1));
    select(1);
    expect(editor.jumpToLine.mock.calls).toEqual([[3, { focus: false }]]);
  });

  test("a scene picked on the locations sheet switches to Write mode and jumps there with focus", () => {
    const { hook, editor, setMode, select } = setup("locations");
    act(() => hook.result.current.pickSceneOnSheet(1));
    expect(setMode).toHaveBeenCalledWith("write");
    select(1, "write");
    expect(editor.jumpToLine.mock.calls).toEqual([[3, { focus: true }]]);
  });

  test("the read view scrolls to a picked scene's marker; Read mode opens at its page while the cursor is on its heading", () => {
    const body = document.createElement("div");
    body.scrollTo = vi.fn() as unknown as typeof body.scrollTo;
    const { hook, editor, select } = setup("write", body);
    // The cursor is on scene 2's heading (line 6). No pages yet: no scroll, and Read opens at the scene.
    select(2);
    flushFrames();
    expect(body.scrollTo).not.toHaveBeenCalled();
    body.innerHTML = '<span data-scene-no="1"></span><span data-scene-no="2"></span>';
    hook.rerender({ anchor: { scene_no: 2, line_no: 1 }, m: "preview" });
    flushFrames();
    expect(hook.result.current.readOpenAt).toEqual({ line: 6, key: 1, sceneNo: 2 });
    expect(body.scrollTo).not.toHaveBeenCalled();
    // With pages, a pick scrolls to its marker.
    select(1, "preview");
    flushFrames();
    expect(body.scrollTo).toHaveBeenCalledWith({ top: 0, behavior: "smooth" });
    // The cursor elsewhere than the picked scene's heading: Read opens at the cursor's line.
    editor.getCursor.mockReturnValue(SCRIPT.indexOf("A car."));
    hook.rerender({ anchor: { scene_no: 1, line_no: 1 }, m: "write" });
    hook.rerender({ anchor: { scene_no: 1, line_no: 1 }, m: "preview" });
    expect(hook.result.current.readOpenAt).toEqual({ line: 8, key: 2 });
  });

  test("entering Read mode opens it at the cursor's line with a new key each time; a run click leads back", () => {
    const { hook, editor, setMode } = setup();
    hook.rerender({ anchor: null, m: "preview" });
    expect(hook.result.current.readOpenAt).toEqual({ line: 6, key: 1 });
    hook.rerender({ anchor: null, m: "write" });
    hook.rerender({ anchor: null, m: "preview" });
    expect(hook.result.current.readOpenAt).toEqual({ line: 6, key: 2 });
    act(() => hook.result.current.onRunSelect({ line: 4 }));
    expect(setMode).toHaveBeenCalledWith("write");
    flushFrames();
    expect(editor.jumpToLine).toHaveBeenCalledWith(5, { focus: true });
  });
});
