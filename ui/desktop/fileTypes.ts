/** Records exchanged with the native file commands. Keys match the JSON the core sends. */

/** A script read from disk. */
export interface OpenedFile {
  path: string;
  name: string;
  contents: string;
  modifiedMs: number;
}

/** A script written to disk; modifiedMs is the time the session expects the file to have. */
export interface SavedFile {
  path: string;
  name: string;
  modifiedMs: number;
}

export interface RecentFile {
  path: string;
  name: string;
}

export type SaveOutcome =
  | ({ kind: "saved" } & SavedFile)
  | { kind: "changedOnDisk"; diskModifiedMs: number };

/** The recovery copy kept while unsaved changes are not covered by autosave. */
export interface Recovery {
  contents: string;
  path: string | null;
  name: string | null;
  baseModifiedMs: number | null;
  savedAtMs: number;
}

/** The native answer to reopening the script that was open last time. */
export type LastScript =
  | { kind: "none" }
  | ({ kind: "opened" } & OpenedFile)
  | { kind: "missing"; path: string; name: string }
  | { kind: "unreachable"; path: string; name: string }
  | { kind: "unreadable"; path: string; name: string; message: string };
