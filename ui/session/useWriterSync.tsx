import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { NoticeBanner } from "../workspace/NoticeBanner";
import {
  LinkDraftDialog,
  OpenFromWebDialog,
  ScriptGoneDialog,
  StopSyncingDialog,
  SyncConflictDialog,
  SyncDetailsDialog,
  SyncProblemDialog,
} from "../sync/syncDialogParts";
import { titleFromTitlePage } from "../sync/syncNames";
import type { SyncAccount, SyncClient, SyncCopies } from "../sync/syncTypes";
import type { UnsentSaves } from "../sync/unsentSaves";
import { syncBadge, syncMenuEntries, type SyncActions, type SyncBadge, type SyncMenuEntry } from "../sync/syncViews";
import { useDraftSync, type DraftSyncApi } from "../sync/useDraftSync";
import { useLaunchSyncCheck } from "../sync/useLaunchSyncCheck";
import type { DocumentSession } from "./useDocumentSession";
import { usePulledFlag } from "./usePulledFlag";

export interface WriterSyncInput {
  client: SyncClient;
  copies: SyncCopies;
  /** Saves of closed scripts not sent yet, kept for the next start. */
  unsentSaves?: UnsentSaves;
  session: DocumentSession;
  /** The title of the open script (the file's, or the unsaved document's). */
  title: string;
  account: { status: SyncAccount | null; checking: boolean; unknown: boolean; refresh: () => void };
  openAccount: () => void;
  /** The account or About dialog is open: the launch explanations wait behind it. */
  otherDialogOpen: boolean;
  checkForUpdates?: () => void;
}

export interface WriterSync {
  api: DraftSyncApi;
  entries: SyncMenuEntry[];
  badge: SyncBadge;
  /**
   * The editor's read-only reason while another computer edits the draft, or while the draft is checked
   * after the window came back to the front (`waiting`: what is typed meanwhile is kept).
   */
  readOnly: { reason: string; waiting?: boolean } | undefined;
  linkedPaths: ReadonlySet<string>;
  /** The sync notice banner and every sync dialog. */
  element: ReactNode;
}

const Banner = memo(NoticeBanner);
const NONE: ReadonlySet<string> = new Set();
/** Why the script takes no typing for a moment after its window comes back to the front. */
export const CHECKING_DRAFT = "Checking QuillFrame for changes made on another computer\u2026";

function sameMembers(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((path) => b.has(path));
}

/** The draft sync as the page root places it: engine, launch check, menu entries, badge and dialogs. */
export function useWriterSync({ client, copies, unsentSaves, session, title, account, openAccount, otherDialogOpen, checkForUpdates }: WriterSyncInput): WriterSync {
  const path = session.file?.path ?? null;
  const api = useDraftSync({
    client,
    copies,
    unsentSaves,
    path,
    loadRevision: session.loadRevision,
    savedAt: session.saveState.kind === "saved" ? session.saveState.at : null,
    account: account.status,
    onNotConnected: account.refresh,
    document: session.syncDocument,
    save: session.save,
    saveQuietly: session.saveQuietly,
    applyRemote: session.applyRemoteText,
    openDraftFile: session.openDraftFile,
    dirty: session.isDirty,
  });
  const { snapshot } = api;
  const connected = account.status !== null;

  const [openFromOpen, setOpenFromOpen] = useState(false);
  const [stopOpen, setStopOpen] = useState(false);
  const openFromStatus = useRef<"none" | "opening" | "failed">("none");
  const documentChanges = useRef(0);

  const launchCheck = useLaunchSyncCheck({
    launch: session.launch,
    getLink: client.getLink,
    snapshot,
    account: { checking: account.checking, unknown: account.unknown, connected, refresh: account.refresh },
    filePath: path,
    loadRevision: session.loadRevision,
    dirty: session.isDirty,
    openConflict: api.openConflict,
  });
  const hold = api.dialog !== null || otherDialogOpen || openFromOpen || stopOpen;

  // Recent files linked to drafts; a late answer of an older request is dropped.
  const [linkedPaths, setLinkedPaths] = useState<ReadonlySet<string>>(NONE);
  const { recent } = session;
  useEffect(() => {
    if (recent.length === 0) return;
    let current = true;
    client.linkedPaths(recent.map((file) => file.path)).then(
      (paths) => current && setLinkedPaths((kept) => (sameMembers(kept, new Set(paths)) ? kept : new Set(paths))),
      () => current && setLinkedPaths((kept) => (kept.size === 0 ? kept : NONE)),
    );
    return () => {
      current = false;
    };
  }, [recent, client]);

  // Another document: the open-from dialog closes unless its last attempt failed; the stop question closes.
  useEffect(() => {
    documentChanges.current += 1;
    if (openFromStatus.current === "none") setOpenFromOpen(false);
    else if (openFromStatus.current === "failed") openFromStatus.current = "none";
    setStopOpen(false);
  }, [path, session.loadRevision]);

  const { openDraft } = api;
  const openDraftFromDialog = useCallback(
    async (draftId: string) => {
      openFromStatus.current = "opening";
      const before = documentChanges.current;
      const result = await openDraft(draftId);
      openFromStatus.current = result.state === "failed" && documentChanges.current === before ? "failed" : "none";
      return result;
    },
    [openDraft],
  );
  const closeOpenFrom = useCallback(() => {
    openFromStatus.current = "none";
    setOpenFromOpen(false);
  }, []);

  const justPulled = usePulledFlag(snapshot.pulledAt, api.dismissPulled);
  const openFrom = useCallback(() => setOpenFromOpen(true), []);
  const stopSyncing = useCallback(() => setStopOpen(true), []);
  const { save } = session;
  const actions = useMemo<SyncActions>(
    () => ({
      openLink: api.openLink,
      openConflict: api.openConflict,
      openDetails: api.openDetails,
      syncNow: api.syncNow,
      unlink: api.unlink,
      takeOver: api.takeOver,
      openConnect: openAccount,
      save: () => void save(),
      openFrom,
      stopSyncing,
    }),
    [api.openLink, api.openConflict, api.openDetails, api.syncNow, api.unlink, api.takeOver, openAccount, save, openFrom, stopSyncing],
  );
  const saved = path !== null;
  const view = useMemo(() => ({ snapshot, connected, saved, justPulled }), [snapshot, connected, saved, justPulled]);
  const entries = useMemo(() => syncMenuEntries(view, actions), [view, actions]);
  const badge = useMemo(() => syncBadge(view, actions), [view, actions]);
  const elsewhere = snapshot.editingElsewhere?.label;
  const checking = snapshot.checking;
  const readOnly = useMemo(() => {
    if (elsewhere !== undefined) return { reason: `Being edited on ${elsewhere}. Take over to change this.` };
    return checking ? { reason: CHECKING_DRAFT, waiting: true } : undefined;
  }, [elsewhere, checking]);

  const fileName = session.file?.name ?? title;
  const notice = api.dialog === null ? snapshot.notice : null;
  const bannerNotice = useMemo(() => (notice ? { kind: notice.kind, message: notice.message } : null), [notice]);
  const linkOpen = api.dialog === "link";
  const suggestedTitle = linkOpen ? titleFromTitlePage(session.documentValue, title) : title;
  const modifiedMs = session.file?.modifiedMs ?? null;
  const { newFile, openPath } = session;
  const { dialog: problem, dismissDialog, scriptGone, dismissScriptGone } = launchCheck;
  // Built again only when something a dialog shows changed, not on every keystroke.
  const element = useMemo(() => (
    <>
      <Banner key={notice?.id ?? "none"} notice={bannerNotice} onDismiss={api.dismissNotice} />
      <OpenFromWebDialog
        open={openFromOpen}
        onClose={closeOpenFrom}
        listDrafts={api.listDrafts}
        openDraft={openDraftFromDialog}
        pairedFiles={client.pairedFiles}
        openFile={openPath}
      />
      <SyncProblemDialog
        notice={problem}
        fileName={fileName}
        onClose={dismissDialog}
        tryAgain={api.syncNow}
        connect={openAccount}
        stopSyncing={stopSyncing}
        checkForUpdates={checkForUpdates}
        hold={hold}
      />
      <ScriptGoneDialog
        gone={scriptGone}
        onClose={dismissScriptGone}
        openFrom={connected ? openFrom : openAccount}
        startNew={() => void newFile()}
        hold={hold}
      />
      <StopSyncingDialog open={stopOpen} onClose={() => setStopOpen(false)} fileName={fileName} onStop={api.unlink} />
      <LinkDraftDialog
        open={linkOpen}
        onClose={api.closeDialog}
        fileName={fileName}
        suggestedTitle={suggestedTitle}
        working={snapshot.working}
        listDrafts={api.listDrafts}
        linkNew={api.linkNew}
        linkExisting={api.linkExisting}
      />
      <SyncConflictDialog
        open={api.dialog === "conflict"}
        onClose={api.closeDialog}
        snapshot={snapshot}
        fileName={fileName}
        fileModifiedMs={modifiedMs}
        resolve={(choice) => void api.resolve(choice)}
      />
      <SyncDetailsDialog open={api.dialog === "details"} onClose={api.closeDialog} snapshot={snapshot} syncNow={api.syncNow} stopSyncing={stopSyncing} />
    </>
  ), [api, snapshot, notice, bannerNotice, openFromOpen, closeOpenFrom, openDraftFromDialog, client, openPath, problem, dismissDialog,
    scriptGone, dismissScriptGone, fileName, openAccount, stopSyncing, checkForUpdates, hold, connected, openFrom, newFile, stopOpen,
    suggestedTitle, modifiedMs]);

  return {
    api,
    entries,
    badge,
    readOnly,
    linkedPaths,
    element,
  };
}
