/** The records and operations the document session shares with the page root and the sync engine. */
import type { LastScript, SavedFile } from "./fileTypes";

/** The two editor operations the session needs; the screenplay editor's handle provides them. */
export interface SessionEditorHandle {
  replaceDocument(text: string, cursor: number, options?: { allowWhileReadOnly?: boolean }): void;
  getCursor(): number;
}

export interface EditorRef {
  readonly current: SessionEditorHandle | null;
}

export interface DocumentError {
  id: number;
  message: string;
}

export interface DocumentView {
  path: string | null;
  text: string;
  savedText: string;
}

export type ApplyRemoteResult = "applied" | "unsaved" | "changed" | "gone";

export type OpenDraftFileResult =
  | { state: "opened"; path: string }
  | { state: "kept"; path: string; name: string }
  | { state: "cancelled" }
  | { state: "failed"; message: string };

export type OpenPathResult = { state: "opened" } | { state: "cancelled" } | { state: "failed"; message: string };

export type LaunchNotice =
  | { kind: "reopened"; path: string; revision: number }
  | Extract<LastScript, { kind: "missing" | "unreachable" | "unreadable" }>;

export interface ImportedDocument {
  content: string;
  title: string;
}

/** What the draft sync engine needs from the document session. */
export interface SyncHost {
  document(): DocumentView;
  save(): Promise<void>;
  saveQuietly(): Promise<void>;
  applyRemote(path: string, text: string, expected: string): Promise<ApplyRemoteResult>;
  openDraftFile(contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult>;
}

export interface DocumentSessionActions {
  handleDocumentChange(text: string, cursor?: number): void;
  dismissError(): void;
  newFile(): Promise<void>;
  open(): Promise<void>;
  openRecent(path: string): Promise<void>;
  save(): Promise<void>;
  saveAs(): Promise<void>;
  saveQuietly(): Promise<void>;
  saveForRestart(): Promise<boolean>;
  confirmClose(): Promise<boolean>;
  importDocument(loader: () => Promise<ImportedDocument | null | undefined>): Promise<void>;
  syncDocument(): DocumentView;
  applyRemoteText(path: string, text: string, expected: string): Promise<ApplyRemoteResult>;
  openDraftFile(contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult>;
  openPath(path: string): Promise<OpenPathResult>;
}
