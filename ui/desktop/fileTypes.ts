/** Records exchanged with the native file commands. Keys match the JSON the core sends. */

/**
 * What the session expects the file on disk to be, as the native side last read or wrote it: its time,
 * its size in bytes and the SHA-256 of its bytes. The time alone misses another program's change that
 * kept the old time (`cp -p`, `rsync -t`). A record without size or digest (a recovery copy of an older
 * version) is compared by what it has.
 */
export interface DiskStamp {
  modifiedMs: number;
  size?: number | null;
  sha256?: string | null;
}

/** A script written to disk, with the stamp the session expects the file to have. */
export interface SavedFile extends DiskStamp {
  path: string;
  name: string;
}

/** A script read from disk. */
export interface OpenedFile extends SavedFile {
  contents: string;
  /** The version under which the native side keeps this text as the base of the script's recovery copy. */
  recoveryBase?: number;
}

/** The file record the session keeps of an opened or saved file (its contents and any tag left out). */
export function savedFileOf({ path, name, modifiedMs, size, sha256 }: SavedFile): SavedFile {
  return { path, name, modifiedMs, ...(size != null && { size }), ...(sha256 != null && { sha256 }) };
}

export interface RecentFile {
  path: string;
  name: string;
}

export type SaveOutcome =
  | ({ kind: "saved" } & SavedFile)
  | { kind: "changedOnDisk"; diskModifiedMs: number };

/** The recovery copy of unsaved changes: what a crash would otherwise lose. */
export interface Recovery {
  contents: string;
  path: string | null;
  name: string | null;
  baseModifiedMs: number | null;
  savedAtMs: number;
  /** The size and digest the file had when the copy was taken (absent in copies of older versions). */
  baseSize?: number | null;
  baseSha256?: string | null;
  /** Which copy this is: each script has its own (a new script one per window). Set on copies read back. */
  copyId?: string;
  /** On the most recent copy read without naming one: every copy there is, the most recent first. */
  copyIds?: string[];
}

/** Where "Keep both" put the writer's text: a new file beside the script. */
export interface CopiedFile {
  path: string;
  name: string;
}

/** The native answer to reopening the script that was open last time. */
export type LastScript =
  | { kind: "none" }
  | ({ kind: "opened" } & OpenedFile)
  | { kind: "missing"; path: string; name: string }
  | { kind: "unreachable"; path: string; name: string }
  | { kind: "unreadable"; path: string; name: string; message: string };
