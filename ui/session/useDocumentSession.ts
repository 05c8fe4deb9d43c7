import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import {
  DocumentSessionController,
  type DocumentSessionActions,
  type EditorRef,
  type SessionState,
} from "./documentSession";
import type { FileCommands } from "./fileCommands";
import { TypingSnapshot } from "./typingSnapshot";

export type DocumentSession = Omit<
  SessionState,
  "savedValue" | "ready" | "changedOnDiskHold" | "recoveredHold" | "settledCount" | "textGeneration" | "textChangedAt" | "textTypedAt"
> &
  DocumentSessionActions;

/** The page's document session; called once by the page root. */
export function useDocumentSession(commands: FileCommands, editor: EditorRef): DocumentSession {
  const [controller] = useState(() => new DocumentSessionController(commands, editor));
  useEffect(() => controller.attach(), [controller]);
  // Typing reaches the page's components after the frame that shows it in the editor.
  const [shown] = useState(() => new TypingSnapshot(controller));
  const state = useSyncExternalStore(shown.subscribe, shown.getSnapshot);
  return useMemo(
    () => ({
      documentValue: state.documentValue,
      cursorPosition: state.cursorPosition,
      isDirty: state.isDirty,
      heldTyping: state.heldTyping,
      file: state.file,
      saveState: state.saveState,
      lastError: state.lastError,
      recent: state.recent,
      draftName: state.draftName,
      loadRevision: state.loadRevision,
      launch: state.launch,
      handleDocumentChange: controller.handleDocumentChange,
      latestText: controller.latestText,
      holdTyping: controller.holdTyping,
      readText: controller.readText,
      dismissError: controller.dismissError,
      keepTextSafe: controller.keepTextSafe,
      newFile: controller.newFile,
      open: controller.open,
      openRecent: controller.openRecent,
      save: controller.save,
      saveAs: controller.saveAs,
      saveQuietly: controller.saveQuietly,
      saveForRestart: controller.saveForRestart,
      confirmClose: controller.confirmClose,
      importDocument: controller.importDocument,
      syncDocument: controller.syncDocument,
      applyRemoteText: controller.applyRemoteText,
      openDraftFile: controller.openDraftFile,
      openPath: controller.openPath,
    }),
    [controller, state],
  );
}
