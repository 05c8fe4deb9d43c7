/**
 * The jumps between the scene list, the locations sheet, the editor and the read view. The workspace
 * calls this once and hands `pickScene` to the scene list, `pickSceneOnSheet` to the locations sheet,
 * and `readOpenAt` and `onRunSelect` to the read view.
 */
import { type RefObject, useCallback, useEffect, useRef, useState } from "react";
import type { ScreenplayEditorHandle, SceneAnchor } from "../../editor";
import { lineOfOffset, sceneHeadingLine } from "./sceneJump";
import type { WorkspaceMode } from "./workspaceMode";

export interface SceneNavigationOptions {
  mode: WorkspaceMode;
  setMode: (mode: WorkspaceMode) => void;
  selectedAnchor: SceneAnchor | null;
  editorHandleRef: RefObject<ScreenplayEditorHandle | null>;
  previewBodyRef: RefObject<HTMLElement | null>;
  /** The script's text as it is now, read when a jump or the Read mode's first line needs it. */
  readText: () => string;
  onSceneSelect: (sceneNo: number) => void;
}

export interface ReadOpenAt {
  line: number;
  key: number;
  /** The picked scene whose heading the cursor is on: its page opens at the top. */
  sceneNo?: number;
}

export interface SceneNavigation {
  /** A row of the scene list was clicked. */
  pickScene: (sceneNo: number) => void;
  /** A scene link of the locations sheet was clicked: back to Write mode, at that scene. */
  pickSceneOnSheet: (sceneNo: number) => void;
  /** For `ReadView`'s `openAt`: the editor cursor's line, renewed each time Read mode is entered. */
  readOpenAt: ReadOpenAt | null;
  /** For `ReadView`'s `onRunSelect`: back to Write mode, at the clicked line. */
  onRunSelect: (target: { line: number }) => void;
}

const nextFrame = (run: () => void) =>
  typeof requestAnimationFrame === "function" ? requestAnimationFrame(run) : setTimeout(run, 0);

export function useSceneNavigation({
  mode,
  setMode,
  selectedAnchor,
  editorHandleRef,
  previewBodyRef,
  readText,
  onSceneSelect,
}: SceneNavigationOptions): SceneNavigation {
  const pendingJump = useRef<number | null>(null);
  const lastHandled = useRef<string | null>(null);
  /**
   * The scene picked last. Read mode opens at its page while the editor's cursor is still on its heading,
   * whether or not the read view had pages to scroll to it at the pick (a first visit, a parse running).
   */
  const pickedScene = useRef<number | null>(null);
  const [readOpenAt, setReadOpenAt] = useState<ReadOpenAt | null>(null);
  const text = useRef(readText);
  text.current = readText;

  const scrollReadView = useCallback(
    (sceneNo: number, lineNumber: number | null | undefined) => {
      if (lineNumber === null || lineNumber === undefined) return;
      pickedScene.current = sceneNo;
      nextFrame(() => {
        const body = previewBodyRef.current;
        const target =
          body?.querySelector(`[data-scene-no="${sceneNo}"][data-line-no="${lineNumber}"]`) ?? body?.querySelector(`[data-scene-no="${sceneNo}"]`);
        if (!body || !target) return;
        // The element's place inside the scrolled body, whatever the body's own positioning.
        const top = body.scrollTop + target.getBoundingClientRect().top - body.getBoundingClientRect().top;
        if (typeof body.scrollTo === "function") body.scrollTo({ top, behavior: "smooth" });
        else body.scrollTop = top;
      });
    },
    [previewBodyRef],
  );

  const moveEditorToScene = useCallback(
    (sceneNo: number, focus: boolean) => {
      const line = sceneHeadingLine(text.current(), sceneNo);
      if (line === null) return;
      editorHandleRef.current?.jumpToLine(line + 1, { focus });
    },
    [editorHandleRef],
  );

  useEffect(() => {
    if (!selectedAnchor) {
      lastHandled.current = null;
      return;
    }
    const sceneNo = selectedAnchor.scene_no;
    const lineNo = selectedAnchor.line_no as number | null | undefined;
    const key = `${sceneNo}:${lineNo ?? ""}`;
    const jumpPending = pendingJump.current === sceneNo;
    if (key === lastHandled.current && !jumpPending) return;
    lastHandled.current = key;
    scrollReadView(sceneNo, lineNo);
    if (jumpPending) {
      moveEditorToScene(sceneNo, mode === "write");
      pendingJump.current = null;
    }
  }, [selectedAnchor, mode, scrollReadView, moveEditorToScene]);

  // Entering Read mode: open the pages at the editor's line, or at the top of the picked scene's page while
  // the cursor is on its heading. The view makes that one scroll itself once its pages are there (after a
  // parse still running, say), so no second scroll from here can race it.
  const previousMode = useRef(mode);
  useEffect(() => {
    const entered = mode === "preview" && previousMode.current !== "preview";
    previousMode.current = mode;
    if (!entered) return;
    const script = text.current();
    const line = lineOfOffset(script, editorHandleRef.current?.getCursor() ?? 0);
    const scene = pickedScene.current;
    const atHeading = scene !== null && sceneHeadingLine(script, scene) === line;
    setReadOpenAt((open) => ({ line, key: (open?.key ?? 0) + 1, ...(atHeading ? { sceneNo: scene } : {}) }));
  }, [mode, editorHandleRef]);

  const pickScene = useCallback(
    (sceneNo: number) => {
      pendingJump.current = sceneNo;
      onSceneSelect(sceneNo);
    },
    [onSceneSelect],
  );

  const pickSceneOnSheet = useCallback(
    (sceneNo: number) => {
      setMode("write");
      pendingJump.current = sceneNo;
      onSceneSelect(sceneNo);
    },
    [setMode, onSceneSelect],
  );

  const onRunSelect = useCallback(
    ({ line }: { line: number }) => {
      setMode("write");
      nextFrame(() => editorHandleRef.current?.jumpToLine(line + 1, { focus: true }));
    },
    [setMode, editorHandleRef],
  );

  return { pickScene, pickSceneOnSheet, readOpenAt, onRunSelect };
}
