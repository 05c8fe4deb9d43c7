/** The records and operations the document session shares with the page root and the sync engine. */
import type { SavedFile } from "../desktop/fileTypes";
import type { ApplyRemoteResult, DocumentView, OpenDraftFileResult, OpenPathResult } from "../sync/syncHost";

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
  /** "info": news for the writer (where a copy went), shown as a notice that is not an error. */
  kind?: "info";
}

export interface ImportedDocument {
  content: string;
  title: string;
}

/** The text as it is now, and when it last became a different text (on `performance.now()`'s clock). */
export interface LatestText {
  text: string;
  changedAt: number;
}

export interface DocumentSessionActions {
  /** The editor's text changed (or its cursor moved); `typedAt`: when the change was made (Date.now's clock). */
  handleDocumentChange(text: string, cursor?: number, typedAt?: number): void;
  /** The text now: the page's components see typing a frame later (see typingSnapshot). */
  latestText(): LatestText;
  /** What the writer typed while the script waited and that is not in the editor yet ("": nothing). */
  holdTyping(held: string): void;
  /** The text now (`latestText().text`). */
  readText(): string;
  dismissError(): void;
  /** Keeps unsaved changes in a recovery copy at once (a part of the page failed to draw). */
  keepTextSafe(): Promise<void>;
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
