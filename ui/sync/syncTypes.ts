/** Records the page exchanges with the native sync commands (camelCase, as the core sends them). */
import type { SavedFile } from "../desktop/fileTypes";

export type SyncErrorKind =
  | "notConnected"
  | "offline"
  | "missing"
  | "updateRequired"
  | "tooLarge"
  | "throttled"
  | "server"
  | "storage"
  | "keychain";

export interface SyncError {
  kind: SyncErrorKind | string;
  message: string;
  minVersion?: string;
  retryAfter?: number;
  reference?: string | null;
}

export interface DraftSummary {
  id: string;
  title: string;
  logline?: string | null;
  status: string;
  createdAt: string;
  updatedAt: string;
}

export interface Draft extends DraftSummary {
  fountainSource: string;
}

export interface NewDraft {
  title: string;
  fountainSource: string;
}

export interface PushRequest {
  id: string;
  fountainSource: string;
  baseUpdatedAt: string;
  snapshotReplaced?: boolean;
}

export type PushOutcome = { state: "stored"; draft: DraftSummary } | { state: "conflict"; draft: Draft };

export interface FileLink {
  draftId: string;
  draftTitle: string;
  userId: string;
  baseUpdatedAt: string;
  /** Content hash of the text this file and the draft last agreed on; empty while a first match is undecided. */
  syncedHash: string;
  linkedAt: string;
}

export interface SessionLock {
  mine: boolean;
  label: string;
  kind: string;
  expiresAt: string;
}

export interface SessionOther {
  kind: string;
  label: string;
  lastSeenAt: string;
}

export interface SessionState {
  lock: SessionLock | null;
  others: SessionOther[];
  updatedAt: string;
}

export interface PairedFile {
  path: string;
  name: string;
  exists: boolean;
}

export interface SavedCopy {
  path: string;
  name: string;
  beside: boolean;
}

/** The connected account as the sync engine needs it: whose drafts these are. */
export interface SyncAccount {
  userId: string;
  email?: string | null;
}

export interface SyncClient {
  listDrafts(): Promise<DraftSummary[]>;
  getDraft(id: string): Promise<Draft>;
  createDraft(draft: NewDraft): Promise<Draft>;
  push(request: PushRequest): Promise<PushOutcome>;
  getLink(path: string): Promise<FileLink | null>;
  setLink(path: string, link: FileLink): Promise<void>;
  removeLink(path: string): Promise<void>;
  saveCopy(path: string, suggestedName: string, contents: string): Promise<SavedCopy>;
  saveCopyAs(path: string, suggestedName: string, contents: string): Promise<SavedCopy | null>;
  saveDraftAs(suggestedName: string, contents: string): Promise<SavedFile | null>;
  sessionCheckIn(id: string, wantsEdit: boolean, takeOver: boolean): Promise<SessionState | null>;
  sessionLeave(id: string): Promise<void>;
  pairedFiles(draftIds: string[]): Promise<Record<string, PairedFile[]>>;
  linkedPaths(paths: string[]): Promise<string[]>;
  /** Where an unreadable record of links was kept aside, told once; null otherwise. */
  keptAside(): Promise<{ path: string } | null>;
}

export interface SyncCopies {
  saveCopy(path: string, suggestedName: string, contents: string): Promise<SavedCopy>;
}
