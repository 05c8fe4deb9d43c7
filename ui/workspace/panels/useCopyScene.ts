/** Copy scene: the scene's current text to the clipboard, and a short-lived mark on its list row. */
import { useCallback, useEffect, useRef, useState } from "react";
import type { SceneEntry } from "../../screenplay";
import { writeClipboardText } from "./clipboard";
import { findSceneText } from "./sceneText";

export const COPY_STATE_MS = 2000;

export interface CopyState {
  sceneNo: number;
  status: "copied" | "error";
}

export interface CopyScene {
  copyState: CopyState | null;
  copyScene: (scene: SceneEntry, index: number) => Promise<void>;
}

/** `readText` gives the editor's current text at the moment of the click. */
export function useCopyScene(readText: () => string): CopyScene {
  const [copyState, setCopyState] = useState<CopyState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const readTextRef = useRef(readText);
  readTextRef.current = readText;

  // A copy may finish after the list has closed: nothing is marked then.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (timer.current !== null) clearTimeout(timer.current);
    };
  }, []);

  const mark = useCallback((state: CopyState) => {
    if (!mounted.current) return;
    setCopyState(state);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCopyState(null);
    }, COPY_STATE_MS);
  }, []);

  const copyScene = useCallback(
    async (scene: SceneEntry, index: number) => {
      try {
        await writeClipboardText(findSceneText(readTextRef.current(), scene, index));
        mark({ sceneNo: scene.sceneNo, status: "copied" });
      } catch {
        mark({ sceneNo: scene.sceneNo, status: "error" });
      }
    },
    [mark],
  );

  return { copyState, copyScene };
}
