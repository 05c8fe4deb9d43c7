import type { RefObject } from "react";
import type { HistoryState, ScreenplayEditorHandle } from "../editor";

const NO_HISTORY: HistoryState = { canUndo: false, canRedo: false };

/**
 * The workspace's editor handle: every call goes to the live editor, and before the editor exists (or
 * after it went away) a call does nothing, the cursor reads 0 and nothing can be undone or redone.
 * `onDocumentReplaced` runs after every whole new text (a new, opened or imported script).
 */
export function forwardingEditorHandle(
  live: RefObject<ScreenplayEditorHandle | null>,
  onDocumentReplaced?: () => void,
): ScreenplayEditorHandle {
  return {
    focus: () => live.current?.focus(),
    getCursor: () => live.current?.getCursor() ?? 0,
    setCursor: (pos) => live.current?.setCursor(pos),
    jumpToLine: (line, options) => live.current?.jumpToLine(line, options),
    replaceDocument: (text, cursor, options) => {
      live.current?.replaceDocument(text, cursor, options);
      onDocumentReplaced?.();
    },
    insertAtCursor: (text) => live.current?.insertAtCursor(text) ?? false,
    undo: () => live.current?.undo(),
    redo: () => live.current?.redo(),
    getHistoryState: () => live.current?.getHistoryState() ?? NO_HISTORY,
    nextProofreadingIssue: () => live.current?.nextProofreadingIssue(),
    previousProofreadingIssue: () => live.current?.previousProofreadingIssue(),
    jumpToNote: (noteId) => live.current?.jumpToNote(noteId) ?? false,
  };
}
