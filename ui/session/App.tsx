import { memo, useDeferredValue, useMemo, useRef, useState } from "react";
import { NoticeBanner } from "../workspace/NoticeBanner";
import { useImportExportEntry } from "../formats/ImportExportEntry";
import { UpdatesEntry } from "../updates/UpdatesEntry";
import { autosaveStatus } from "./autosaveStatus";
import { ScreenplayEditor, useScreenplayParse, type ScreenplayEditorHandle } from "../editor";
import { SpellCheckBar, useSpellCheck } from "../workspace/SpellCheckBar";
import { useEditorTheme } from "../themes/themeHooks";
import { usePreferenceStore } from "../preferences/environment";
import { createFileCommands, type FileCommands } from "./fileCommands";
import { scriptTitle } from "./scriptTitle";
import { useDesktopWindow } from "./useDesktopWindow";
import { useDocumentSession } from "./useDocumentSession";
import { SprintPanelSlot } from "../workspace/sprints/SprintPanelSlot";
import "./pageFrame.css";

export interface AppProps {
  /** The update, account and sync clients are not built yet; the file commands are the one service. */
  fileCommands?: FileCommands;
}

// Every keystroke renders the page root once to hand the text back to the editor; the children
// whose properties did not change skip that render.
const Editor = memo(ScreenplayEditor);
const Banner = memo(NoticeBanner);

interface TitleBarProps {
  title: string;
  stageLabel: string;
  status: string;
  statusText: string;
}

/**
 * The workspace's title bar (menus, sync badge) is not built yet. This header is its least form:
 * the title, where the script lives and what autosave says.
 */
const PlainTitleBar = memo(function PlainTitleBar({ title, stageLabel, status, statusText }: TitleBarProps) {
  return (
    <header className="writer-title-bar" data-autosave={status} style={{ display: "flex", gap: "1rem", padding: "0.5rem 1rem" }}>
      <strong>{title}</strong>
      <span>{stageLabel}</span>
      <span>{statusText}</span>
      <SprintPanelSlot />
    </header>
  );
});

/** The page root: creates the page's services once and calls the session, window and parse hooks. */
export function App({ fileCommands }: AppProps = {}) {
  const [services] = useState(() => ({ fileCommands: fileCommands ?? createFileCommands() }));
  const editorRef = useRef<ScreenplayEditorHandle>(null);
  const preferences = usePreferenceStore();
  const [editorTheme] = useEditorTheme(preferences);
  const spellCheck = useSpellCheck(preferences);

  const session = useDocumentSession(services.fileCommands, editorRef);
  const title = scriptTitle(session.file?.name ?? session.draftName);

  useDesktopWindow({
    title,
    isDirty: session.isDirty,
    confirmClose: session.confirmClose,
    onNew: session.newFile,
    onOpen: session.open,
    onSave: session.save,
    onSaveAs: session.saveAs,
  });

  // Import and export, reached from a temporary entry until the workspace menus call the same functions.
  const importExport = useImportExportEntry({
    commands: services.fileCommands,
    importDocument: session.importDocument,
    documentValue: session.documentValue,
    title,
  });

  // The parse follows the text in a deferred render, after the one that answers the keystroke, and
  // reparses only after a pause in typing. Writing is the only mode until the workspace is built,
  // so the parse is never immediate. The hook keeps the scenes, statistics, breakdown and page map
  // for the workspace panels, which are not built yet.
  const { documentValue, cursorPosition } = session;
  const live = useMemo(() => ({ documentValue, cursorPosition }), [documentValue, cursorPosition]);
  const behind = useDeferredValue(live);
  useScreenplayParse({ ...behind, immediate: false });

  const autosave = autosaveStatus(session.file, session.isDirty, session.saveState);
  const { lastError } = session;
  const errorNotice = useMemo(() => (lastError ? { kind: "error" as const, message: lastError.message } : null), [lastError]);

  return (
    <div className="flex h-full flex-col" style={{ display: "flex", flexDirection: "column", height: "100%" }}>
      <div style={{ display: "flex", alignItems: "center", flexWrap: "wrap" }}>
        <PlainTitleBar
          title={title}
          stageLabel={session.file ? "On this computer" : "New script"}
          status={autosave.status}
          statusText={autosave.status === "error" ? autosave.errorMessage ?? "" : `${autosave.resourceLabel} ${autosave.status}`}
        />
        {/* Until the View menu and the status bar are built: the spelling switch and status. */}
        <SpellCheckBar enabled={spellCheck.enabled} status={spellCheck.status} onToggle={spellCheck.toggle} editorRef={editorRef} />
      </div>
      <UpdatesEntry beforeRestart={session.saveForRestart} />
      {importExport.element}
      {/* The sync banners, and every dialog, come with their features. */}
      <Banner key={lastError?.id ?? "none"} notice={errorNotice} onDismiss={session.dismissError} />
      <div className="min-h-0 flex-1 overflow-hidden" style={{ minHeight: 0, flex: 1, overflow: "hidden" }}>
        {/* The workspace frame around the editor is not built yet: the editor fills the page. */}
        <Editor
          ref={editorRef}
          value={session.documentValue}
          onChange={session.handleDocumentChange}
          onManualSave={session.save}
          theme={editorTheme}
          proofreadingEnabled={spellCheck.enabled}
          onProofreadingStatusChange={spellCheck.onStatusChange}
        />
      </div>
    </div>
  );
}
