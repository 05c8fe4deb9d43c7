import { useRef, useState } from "react";
import { NoticeBanner } from "../workspace/NoticeBanner";
import { autosaveStatus } from "./autosaveStatus";
import { ScreenplayEditor, type ScreenplayEditorHandle } from "../editor";
import { useEditorTheme } from "../workspace/themes/themeHooks";
import { usePreferenceStore } from "./environment";
import { createFileCommands, type FileCommands } from "./fileCommands";
import { scriptTitle } from "./scriptTitle";
import { useDesktopWindow } from "./useDesktopWindow";
import { useDocumentSession } from "./useDocumentSession";
import "./pageFrame.css";

export interface AppProps {
  fileCommands?: FileCommands;
  // SEAM (update, account and sync work): updateClient, accountClient, syncClient, syncCopies.
}

/** The page root: creates the page's services once and wires the hooks in their order. */
export function App({ fileCommands }: AppProps = {}) {
  const [services] = useState(() => ({ fileCommands: fileCommands ?? createFileCommands() }));
  const editorRef = useRef<ScreenplayEditorHandle>(null);
  const preferences = usePreferenceStore();
  const [editorTheme] = useEditorTheme(preferences);

  // 1. SEAM (account): account := useAccount(accountClient).
  // 2. The document session.
  const session = useDocumentSession(services.fileCommands, editorRef);
  // 3. The title.
  const title = scriptTitle(session.file?.name ?? session.draftName);
  // 4-11. SEAM (sync): useDraftSync with sessionSyncHost(session) and the session's path,
  //   loadRevision, saved time and dirty flag, connected, useLaunchSyncCheck with
  //   session.launch, the dialog hold, linked recent files, open from the web, usePulledFlag,
  //   sync view, actions and menu entries.
  // 12. SEAM (import and export): useImportExport {commands, importDocument: session.importDocument,
  //   documentValue, title} and useImportPicker.
  // 13. SEAM (updates): useUpdater {client, beforeRestart: session.saveForRestart}.
  // 14. SEAM (workspace menus): the app menu model; its onShowLog is showLogFromMenu (workspace/showLog).
  // 15. The desktop window.
  useDesktopWindow({
    title,
    isDirty: session.isDirty,
    confirmClose: session.confirmClose,
    onNew: session.newFile,
    onOpen: session.open,
    onSave: session.save,
    onSaveAs: session.saveAs,
  });
  // 16. SEAM (workspace menus): the files menu model over session.recent and session.openRecent.
  // 17-19. SEAM (editor and workspace): useScreenplayParse, cast and location details, workspace
  //   properties for WorkspaceFrame.
  // 20. What the title bar shows about saving.
  const autosave = autosaveStatus(session.file, session.isDirty, session.saveState);

  return (
    <div className="flex h-full flex-col" style={{ display: "flex", flexDirection: "column", height: "100%" }}>
      {/* SEAM (workspace): WriterTitleBar {title, stageLabel, autosave, versions}. Interim header: */}
      <header className="writer-title-bar" data-autosave={autosave.status} style={{ display: "flex", gap: "1rem", padding: "0.5rem 1rem" }}>
        <strong>{title}</strong>
        <span>{session.file ? "On this computer" : "New script"}</span>
        <span>{autosave.status === "error" ? autosave.errorMessage : `${autosave.resourceLabel} ${autosave.status}`}</span>
      </header>
      {/* SEAM (updates): NoticeBanner with updateNotice. */}
      {/* SEAM (import and export): NoticeBanner with importExport.notice. */}
      <NoticeBanner
        key={session.lastError?.id ?? "none"}
        notice={session.lastError ? { kind: "error", message: session.lastError.message } : null}
        onDismiss={session.dismissError}
      />
      {/* SEAM (sync, account, updates): the sync notice banner and every dialog (open from the web,
          sync problem, script gone, stop syncing, link draft, conflict, details, account, About). */}
      <div className="min-h-0 flex-1 overflow-hidden" style={{ minHeight: 0, flex: 1, overflow: "hidden" }}>
        {/* SEAM (workspace, editor): WorkspaceFrame with the screenplay editor. */}
        <ScreenplayEditor
          ref={editorRef}
          value={session.documentValue}
          onChange={session.handleDocumentChange}
          onManualSave={session.save}
          theme={editorTheme}
        />
      </div>
    </div>
  );
}
