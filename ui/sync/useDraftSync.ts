import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { SavedFile } from "../desktop/fileTypes";
import type { ApplyRemoteResult, DocumentView, OpenDraftFileResult } from "./syncHost";
import { DraftSyncEngine, type SyncSnapshot } from "./syncEngine";
import type { LinkResult, OpenDraftResult, ResolveChoice } from "./syncOperations";
import * as operations from "./syncOperations";
import type { DraftSummary, SyncAccount, SyncClient, SyncCopies } from "./syncTypes";
import type { ClearTimer, SetTimer } from "./pageTimers";
import type { UnsentSaves } from "./unsentSaves";

export interface DraftSyncParams {
  client: SyncClient;
  copies: SyncCopies;
  path: string | null;
  loadRevision: number;
  savedAt: string | null;
  account: SyncAccount | null;
  onNotConnected?: () => void;
  unsentSaves?: UnsentSaves;
  document: () => DocumentView;
  save: () => Promise<void>;
  saveQuietly?: () => Promise<void>;
  applyRemote: (path: string, text: string, expected: string) => Promise<ApplyRemoteResult>;
  openDraftFile?: (contents: string, saveFile: () => Promise<SavedFile | null>) => Promise<OpenDraftFileResult>;
  dirty: boolean;
  /** Test seams: the engine's clock and timers. */
  hash?: (text: string) => Promise<string>;
  now?: () => Date;
  setTimer?: SetTimer;
  clearTimer?: ClearTimer;
}

export type SyncDialog = "link" | "conflict" | "details" | null;

export interface DraftSyncApi {
  snapshot: SyncSnapshot;
  dialog: SyncDialog;
  closeDialog(): void;
  openLink(): void;
  openConflict(): void;
  openDetails(): void;
  syncNow(): void;
  unlink(): void;
  listDrafts(): Promise<DraftSummary[]>;
  linkNew(title: string): Promise<LinkResult>;
  linkExisting(draftId: string): Promise<LinkResult>;
  resolve(choice: ResolveChoice): Promise<void>;
  dismissNotice(): void;
  openDraft(draftId: string): Promise<OpenDraftResult>;
  dismissPulled(): void;
  takeOver(): void;
  /** Before the program closes: sends the saved text not yet sent; answers the paths still unsent. */
  sendBeforeQuit(): Promise<string[]>;
  editingElsewhere: SyncSnapshot["editingElsewhere"];
}

/** The page's one sync engine, fed with the open document, the account, saves, edits and the window. */
export function useDraftSync(params: DraftSyncParams): DraftSyncApi {
  const latest = useRef(params);
  latest.current = params;
  const [engine] = useState(
    () =>
      new DraftSyncEngine({
        client: params.client,
        copies: params.copies,
        host: {
          document: () => latest.current.document(),
          save: () => latest.current.save(),
          saveQuietly: () => latest.current.saveQuietly?.() ?? Promise.resolve(),
          applyRemote: (path, text, expected) => latest.current.applyRemote(path, text, expected),
          openDraftFile: (contents, saveFile) =>
            latest.current.openDraftFile?.(contents, saveFile) ?? Promise.resolve({ state: "failed", message: operations.CANNOT_OPEN_DRAFTS }),
        },
        onNotConnected: () => latest.current.onNotConnected?.(),
        unsentSaves: params.unsentSaves,
        hash: params.hash,
        now: params.now,
        setTimer: params.setTimer,
        clearTimer: params.clearTimer,
      }),
  );
  const snapshot = useSyncExternalStore(engine.subscribe, engine.getSnapshot);
  const [dialog, setDialog] = useState<SyncDialog>(null);

  const userId = params.account?.userId ?? null;
  useLayoutEffect(() => {
    engine.setAccount(userId === null ? null : latest.current.account);
  }, [engine, userId]);

  useLayoutEffect(() => {
    engine.setDocument(params.path, params.loadRevision);
    setDialog(null);
  }, [engine, params.path, params.loadRevision]);

  useEffect(() => {
    if (params.savedAt !== null) engine.saved();
  }, [engine, params.savedAt]);

  useEffect(() => {
    if (params.dirty) engine.edited();
  }, [engine, params.dirty]);

  useEffect(() => {
    if (document.hasFocus()) engine.windowFocused();
    engine.setWindowVisible(document.visibilityState !== "hidden");
    const focus = () => engine.windowFocused();
    const blur = () => engine.windowBlurred();
    const pagehide = () => engine.leave();
    const visibility = () => engine.setWindowVisible(document.visibilityState !== "hidden");
    window.addEventListener("focus", focus);
    window.addEventListener("blur", blur);
    window.addEventListener("pagehide", pagehide);
    document.addEventListener("visibilitychange", visibility);
    return () => {
      window.removeEventListener("focus", focus);
      window.removeEventListener("blur", blur);
      window.removeEventListener("pagehide", pagehide);
      document.removeEventListener("visibilitychange", visibility);
      engine.dispose();
    };
  }, [engine]);

  const state = snapshot.status.state;
  useEffect(() => {
    setDialog((open) => {
      if (open === "conflict" && state !== "conflict") return null;
      if (open === "details" && state !== "error" && state !== "updateRequired") return null;
      return open;
    });
  }, [state]);

  const afterLink = useCallback((result: LinkResult) => {
    if (result.ok) setDialog(result.conflict ? "conflict" : null);
    return result;
  }, []);

  const actions = useMemo(
    () => ({
      closeDialog: () => setDialog(null),
      openLink: () => setDialog("link"),
      openConflict: () => setDialog("conflict"),
      openDetails: () => setDialog("details"),
      syncNow: () => {
        void engine.syncNow().then(() => {
          if (engine.getSnapshot().status.state === "conflict") setDialog("conflict");
        });
      },
      unlink: () => void operations.unlink(engine),
      listDrafts: () => operations.listDrafts(engine),
      linkNew: (title: string) => operations.linkNew(engine, title).then(afterLink),
      linkExisting: (draftId: string) => operations.linkExisting(engine, draftId).then(afterLink),
      resolve: (choice: ResolveChoice) => operations.resolve(engine, choice),
      dismissNotice: () => engine.dismissNotice(),
      openDraft: (draftId: string) => operations.openDraft(engine, draftId),
      dismissPulled: () => engine.dismissPulled(),
      takeOver: () => void engine.takeOver(),
      sendBeforeQuit: () => engine.sendBeforeQuit(),
    }),
    [engine, afterLink],
  );

  return useMemo(
    () => ({ ...actions, snapshot, dialog, editingElsewhere: snapshot.editingElsewhere }),
    [actions, snapshot, dialog],
  );
}
