/** What the draft sync needs from the document session, which provides it. */
import type { LastScript, SavedFile } from "../desktop/fileTypes";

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

/** What the draft sync engine needs from the document session. */
export interface SyncHost {
  document(): DocumentView;
  save(): Promise<void>;
  saveQuietly(): Promise<void>;
  applyRemote(path: string, text: string, expected: string): Promise<ApplyRemoteResult>;
  openDraftFile(contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult>;
}
