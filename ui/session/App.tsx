import { memo, useCallback, useDeferredValue, useMemo, useRef, useState } from "react";
import { createAccountClient, type AccountClient } from "../account/accountClient";
import { accountMenuLabel } from "../account/accountTexts";
import { useAccount } from "../account/useAccount";
import { ON_WEBSITE_LABEL, SITE_HOST } from "../config/siteHost";
import { SITE_BASE_URL } from "../config/siteBaseUrl";
import { createSyncClient } from "../sync/syncClient";
import { createUnsentSaves } from "../sync/unsentSaves";
import { createSyncCopies } from "../sync/syncCopies";
import type { SyncClient, SyncCopies } from "../sync/syncTypes";
import { PartFailureContext, PartGuard } from "../dialogs/PartGuard";
import { NoticeBanner } from "../workspace/NoticeBanner";
import { useImportExport } from "../formats/useImportExport";
import { useImportPicker } from "../formats/useImportPicker";
import { createUpdateClient, type UpdateClient } from "../updates/updateClient";
import { updateNotice } from "../updates/updateNotice";
import { useUpdater } from "../updates/useUpdater";
import { useScreenplayParse, type ScreenplayEditorHandle } from "../editor";
import { useCastAndLocationRecords } from "../workspace/sheets/useCastAndLocationRecords";
import { showLogFromMenu } from "../workspace/showLog";
import { WorkspaceFrame } from "../workspace/WorkspaceFrame";
import { WriterTitleBar } from "../workspace/WriterTitleBar";
import { workspacePaneProps } from "../workspace/WriterWorkspace";
import type { AppMenuModel, FilesMenuModel, WorkspaceMode } from "../workspace/menuTypes";
import { autosaveStatus } from "./autosaveStatus";
import { createFileCommands, type FileCommands } from "./fileCommands";
import { recentFileLabel } from "./recentFileLabel";
import { scriptTitle } from "../screenplay/scriptTitle";
import { useDesktopWindow } from "./useDesktopWindow";
import { useDocumentSession } from "./useDocumentSession";
import { hasUnsavedChanges } from "./sessionStore";
import { useWriterSync } from "./useWriterSync";
import { lazyPart } from "../startup/lazyPart";
import "./pageFrame.css";

export interface AppProps {
  /** The page's services; the desktop entry passes none and each takes its default. */
  fileCommands?: FileCommands;
  updateClient?: UpdateClient;
  accountClient?: AccountClient;
  syncClient?: SyncClient;
  syncCopies?: SyncCopies;
}

// The dialogs load after the first paint, or at once when one is opened before that.
const accountDialog = lazyPart(() => import("../account/AccountDialog").then((m) => m.AccountDialog), {
  name: "the account dialog",
  neededNow: (props) => props.open,
});
const aboutDialog = lazyPart(() => import("../updates/AboutDialog").then((m) => m.AboutDialog), {
  name: "the About dialog",
  neededNow: (props) => props.open,
});
const AccountDialog = accountDialog.Part;
const AboutDialog = aboutDialog.Part;
const Banner = memo(NoticeBanner);
const Frame = memo(WorkspaceFrame);
const CAST_NOTE = {
  lead: "Character details and portraits are on",
  link: { label: SITE_HOST, href: `${SITE_BASE_URL}/home` },
};

/** The page root: creates the page's services once, calls the session, window, parse and updater hooks. */
export function App({ fileCommands, updateClient, accountClient, syncClient, syncCopies }: AppProps = {}) {
  const [services] = useState(() => {
    const sync = syncClient ?? createSyncClient();
    return {
      fileCommands: fileCommands ?? createFileCommands(),
      updateClient: updateClient ?? createUpdateClient(),
      accountClient: accountClient ?? createAccountClient(),
      syncClient: sync,
      syncCopies: syncCopies ?? createSyncCopies(sync),
      // Kept past the program's end only for the program's own sync client.
      unsentSaves: syncClient ? undefined : createUnsentSaves(),
    };
  });
  const editorRef = useRef<ScreenplayEditorHandle | null>(null);
  const previewBodyRef = useRef<HTMLDivElement>(null);
  const importInputRef = useRef<HTMLInputElement>(null);
  const [mode, setMode] = useState<WorkspaceMode>("write");
  const [aboutOpen, setAboutOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  // Kept for the page's life only: profiles and location details are not written anywhere.
  const { characterProfiles, locationDetails } = useCastAndLocationRecords();

  const account = useAccount(services.accountClient);
  const connected = account.status !== null;
  const session = useDocumentSession(services.fileCommands, editorRef);
  const title = scriptTitle(session.file?.name ?? session.draftName);

  const importExport = useImportExport({
    commands: services.fileCommands,
    importDocument: session.importDocument,
    documentValue: session.documentValue,
    readText: session.readText,
    title,
  });
  const openImportPicker = useImportPicker(importInputRef);

  const updater = useUpdater({ client: services.updateClient, beforeRestart: session.saveForRestart });
  const { status: updateStatus, restart, later, checkNow } = updater;
  const updateBanner = useMemo(() => updateNotice(updateStatus, { restart, later }), [updateStatus, restart, later]);

  const openAbout = useCallback(() => setAboutOpen(true), []);
  const closeAbout = useCallback(() => setAboutOpen(false), []);
  const openAccount = useCallback(() => setAccountOpen(true), []);
  const closeAccount = useCallback(() => setAccountOpen(false), []);
  const accountLabel = accountMenuLabel(account.status, account.unknown);
  const sync = useWriterSync({
    client: services.syncClient,
    copies: services.syncCopies,
    unsentSaves: services.unsentSaves,
    session,
    title,
    account,
    openAccount,
    otherDialogOpen: accountOpen || aboutOpen,
    checkForUpdates: services.updateClient.supported ? checkNow : undefined,
  });
  const { link, foreign, missing } = sync.api.snapshot;
  const castNoteShown = link !== null && !foreign && !missing;
  const app = useMemo<AppMenuModel>(
    () => ({
      onAbout: openAbout,
      onCheckForUpdates: services.updateClient.supported ? checkNow : undefined,
      onShowLog: () => void showLogFromMenu(),
      account: { label: accountLabel, onOpen: openAccount },
      sync: sync.entries,
      castNote: castNoteShown ? CAST_NOTE : undefined,
    }),
    [openAbout, checkNow, services.updateClient, accountLabel, openAccount, sync.entries, castNoteShown],
  );

  useDesktopWindow({
    title,
    isDirty: hasUnsavedChanges(session),
    confirmClose: session.confirmClose,
    sendBeforeClose: sync.api.sendBeforeQuit,
    onNew: session.newFile,
    onOpen: session.open,
    onSave: session.save,
    onSaveAs: session.saveAs,
  });

  const { newFile, open, save, saveAs, openRecent, recent } = session;
  const { linkedPaths } = sync;
  const files = useMemo<FilesMenuModel>(
    () => ({
      onNew: () => void newFile(),
      onOpen: () => void open(),
      onSave: () => void save(),
      onSaveAs: () => void saveAs(),
      recent: recent.map((file) => ({ path: file.path, label: recentFileLabel(file, linkedPaths) })),
      onOpenRecent: (path: string) => void openRecent(path),
    }),
    [newFile, open, save, saveAs, openRecent, recent, linkedPaths],
  );

  // While writing, the parse follows the text in a deferred render, after the one that answers the
  // keystroke, and reparses only after a pause in typing; the other modes show it at once. Another script
  // is never behind: the render that shows its text empties the lists of the script before.
  const { documentValue, cursorPosition, loadRevision } = session;
  const live = useMemo(() => ({ documentValue, cursorPosition, documentKey: loadRevision }), [documentValue, cursorPosition, loadRevision]);
  const deferred = useDeferredValue(live);
  const behind = deferred.documentKey === live.documentKey ? deferred : live;
  const parse = useScreenplayParse({ ...behind, latestText: session.latestText, immediate: mode !== "write" });

  const { exportPdf, exportFdx, exportFountain } = importExport;
  const exports = useMemo(
    () => ({
      onDownloadFountain: () => void exportFountain(),
      onExportPdf: (options?: { highlightParts?: readonly string[] | null }) => void exportPdf(options),
      onExportFdx: () => void exportFdx(),
    }),
    [exportPdf, exportFdx, exportFountain],
  );
  const versionsCta = useMemo(() => (connected ? { reason: ON_WEBSITE_LABEL } : {}), [connected]);

  const paneProps = workspacePaneProps({
    mode,
    onModeChange: setMode,
    documentValue: session.documentValue,
    onDocumentChange: session.handleDocumentChange,
    readText: session.readText,
    editorHandleRef: editorRef,
    previewTokens: parse.previewTokens,
    isParsing: parse.isParsing,
    selectedAnchor: parse.selectedAnchor,
    scenes: parse.scenes,
    activeSceneNo: parse.activeSceneNo,
    cursorSceneNo: parse.cursorSceneNo,
    onSceneSelect: parse.onSceneSelect,
    writerStats: parse.writerStats,
    currentElementType: parse.currentElementType,
    currentElementKind: parse.currentElementKind,
    currentLinePreview: parse.currentLinePreview,
    breakdown: parse.breakdown,
    previewBodyRef,
    characterProfiles,
    locationDetails,
    onImportClick: openImportPicker,
    ...exports,
    versionsCta,
    readOnly: sync.readOnly,
    onHeldTyping: session.holdTyping,
    files,
    app,
  });

  const autosave = autosaveStatus(session.file, session.isDirty, session.saveState);
  const { lastError } = session;
  const errorNotice = useMemo(
    () => (lastError ? { kind: lastError.kind ?? ("error" as const), message: lastError.message } : null),
    [lastError],
  );

  // A part of the page that fails to draw is replaced by its notice; the writer's unsaved text is
  // copied for recovery at once.
  const { keepTextSafe } = session;
  const onPartFailure = useCallback(() => void keepTextSafe(), [keepTextSafe]);

  return (
    <PartFailureContext.Provider value={onPartFailure}>
      <div className="flex h-full flex-col">
        <PartGuard part="The title bar">
          <WriterTitleBar
            title={title}
            stageLabel={session.file ? "On this computer" : "New script"}
            editDisabledReason={connected ? ON_WEBSITE_LABEL : undefined}
            autosave={autosave}
            versions={sync.badge}
          />
        </PartGuard>
        <PartGuard part="A notice">
          <Banner notice={updateBanner} onDismiss={updater.dismiss} />
          <Banner notice={importExport.notice} onDismiss={importExport.dismissNotice} />
          <Banner key={lastError?.id ?? "none"} notice={errorNotice} onDismiss={session.dismissError} />
        </PartGuard>
        <PartGuard part="Syncing">{sync.element}</PartGuard>
        <PartGuard part="The account dialog" onClose={closeAccount}>
          <AccountDialog open={accountOpen} onClose={closeAccount} account={account} />
        </PartGuard>
        <PartGuard part="The About dialog" onClose={closeAbout}>
          <AboutDialog
            open={aboutOpen}
            onClose={closeAbout}
            client={services.updateClient}
            autoCheck={updater.autoCheck}
            onAutoCheckChange={updater.setAutoCheck}
            onCheckNow={checkNow}
          />
        </PartGuard>
        <div className="min-h-0 flex-1 overflow-hidden">
          <PartGuard part="The workspace">
            <Frame writerPaneProps={paneProps} importInputRef={importInputRef} onImportInputChange={importExport.onImportInputChange} />
          </PartGuard>
        </div>
      </div>
    </PartFailureContext.Provider>
  );
}
