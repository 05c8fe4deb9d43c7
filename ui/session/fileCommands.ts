import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import type { CopiedFile, DiskStamp, LastScript, OpenedFile, RecentFile, Recovery, SavedFile, SaveOutcome } from "../desktop/fileTypes";
import { recoverQuestion } from "./recoverQuestion";
import { changesBetween, hasLoneSurrogate } from "./textChanges";

export type ExportKind = "pdf" | "fountain" | "fdx";

export interface SaveOptions {
  /** The stamp the file is expected to have; null for none (nothing is then reported as changed). */
  expected: DiskStamp | null;
  overwriteChanged: boolean;
}

/** The expected stamp as the native commands take it. */
function expectedArgs(stamp: DiskStamp | null) {
  return {
    expectedModifiedMs: stamp?.modifiedMs ?? null,
    expectedSize: stamp?.size ?? null,
    expectedSha256: stamp?.sha256 ?? null,
  };
}

/** Everything the page does with script files, behind one service with a stand-alone fallback. */
export interface FileCommands {
  openWithDialog(): Promise<OpenedFile | null>;
  openRecent(path: string): Promise<OpenedFile>;
  save(path: string, contents: string, options: SaveOptions): Promise<SaveOutcome>;
  saveAs(contents: string, suggestedName: string): Promise<SavedFile | null>;
  /**
   * Writes the text into a new file beside the open script ("Name 2.fountain", the next free number),
   * never over a file; the script stays as it is. Answers where the copy went.
   */
  saveCopy(path: string, contents: string): Promise<CopiedFile>;
  recent(): Promise<RecentFile[]>;
  /** Whether the file is no longer the one with this stamp; null when that cannot be told (unreadable, a drive that does not answer). */
  fileChanged(path: string, expected: DiskStamp): Promise<boolean | null>;
  /**
   * Writes the recovery copy of the script at `record.path`, or of this window's new script (`untitledId`),
   * each script's copy apart from every other's. With `base` (a text the native side keeps for that copy)
   * only the change from it is sent; the whole text goes when the native side no longer has that base.
   * Answers the id of the copy written and the version its text is kept under.
   */
  writeRecovery(record: Recovery, untitledId: string, base?: CopyBase | null): Promise<WrittenCopy>;
  /** The copy named, or the most recent one with the ids of all of them (`copyIds`). */
  readRecovery(copyId?: string): Promise<Recovery | null>;
  /** Removes the copy named alone (the earlier version's single copy when none is named). */
  clearRecovery(copyId?: string): Promise<void>;
  reopenLast(): Promise<LastScript>;
  setLastScript(path: string | null): Promise<void>;
  /** Answers the written file's name, or null when the writer cancelled. */
  saveExport(bytes: Uint8Array, kind: ExportKind, name: string): Promise<string | null>;
  /** True when the writer agrees to throw the unsaved changes away. */
  confirmDiscard(message: string): Promise<boolean>;
  /** True when the writer wants their version written over the file another program changed. */
  confirmOverwriteChanged(name: string): Promise<boolean>;
  /** True unless the writer explicitly chose to discard the recovery copy. */
  confirmRecover(record: Recovery): Promise<boolean>;
}

/** A text the native side keeps for a recovery copy (the last one written, or the script as opened), and its version. */
export interface CopyBase {
  version: number;
  contents: string;
}

/** A recovery copy written: its id, and the version its text is kept under (none from a side that keeps none). */
export interface WrittenCopy {
  copyId: string;
  version?: number;
}

export const STANDALONE_FILES_MESSAGE = "Opening and saving files needs the QuillFrame Writer desktop app.";

/** The two request headers of an export; the name is percent-encoded so the header stays ASCII. */
export function exportHeaders(kind: ExportKind, name: string): Record<string, string> {
  return { "x-export-kind": kind, "x-export-name": encodeURIComponent(name) };
}

/** The header carrying a recovery copy's fields beside its text; percent-encoded so that it stays ASCII. */
export const RECOVERY_RECORD_HEADER = "x-recovery-record";

/**
 * The text goes as the raw body, the other fields as JSON in a header: a copy of a large script is not
 * escaped into JSON on the page's thread nor parsed back on the native side.
 */
export function recoveryRequest(record: Recovery, untitledId: string): { body: Uint8Array; headers: Record<string, string> } {
  return {
    body: new TextEncoder().encode(record.contents),
    headers: { [RECOVERY_RECORD_HEADER]: encodeURIComponent(JSON.stringify(recoveryFields(record, untitledId))) },
  };
}

/** A recovery copy's fields beside its text. */
function recoveryFields(record: Recovery, untitledId: string) {
  const { path, name, baseModifiedMs, savedAtMs, baseSize, baseSha256 } = record;
  return {
    path,
    name,
    baseModifiedMs,
    savedAtMs,
    untitledId,
    ...(baseSize != null && { baseSize }),
    ...(baseSha256 != null && { baseSha256 }),
  };
}

/**
 * The copy as the change from `base`: the text is neither encoded nor sent, so the copy of a long script
 * costs what was typed since the last one. Null when the change cannot go this way (a half surrogate pair).
 */
export function recoveryChangesArgs(record: Recovery, untitledId: string, base: CopyBase): Record<string, unknown> | null {
  const ranges = changesBetween(base.contents, record.contents);
  if (ranges.some(([, , insert]) => hasLoneSurrogate(insert))) return null;
  return { ...recoveryFields(record, untitledId), changes: { base: base.version, ranges } };
}

export function changedOnDiskQuestion(name: string): string {
  return `\u201c${name}\u201d was changed by another program since you opened it. Replace it with your version?`;
}

export function createDesktopFileCommands(bridge: DesktopBridge): FileCommands {
  const { invoke } = bridge;
  return {
    openWithDialog: () => invoke<OpenedFile | null>("open_file_dialog"),
    openRecent: (path) => invoke<OpenedFile>("open_recent_file", { path }),
    save: (path, contents, { expected, overwriteChanged }) =>
      invoke<SaveOutcome>("save_file", { path, contents, ...expectedArgs(expected), overwriteChanged }),
    saveAs: (contents, suggestedName) => invoke<SavedFile | null>("save_file_as", { contents, suggestedName }),
    saveCopy: (path, contents) => invoke<CopiedFile>("save_file_copy", { path, contents }),
    recent: () => invoke<RecentFile[]>("recent_files"),
    fileChanged: (path, expected) => invoke<boolean | null>("file_changed", { path, ...expectedArgs(expected) }),
    writeRecovery: async (record, untitledId, base) => {
      const args = base ? recoveryChangesArgs(record, untitledId, base) : null;
      if (args) {
        // A base the native side no longer has (or at another version) is answered as stale, nothing written.
        const answer = await invoke<WrittenCopy | { stale: true }>("write_recovery_changes", args);
        if (!("stale" in answer)) return answer;
      }
      const { body, headers } = recoveryRequest(record, untitledId);
      return bridge.invokeRaw<WrittenCopy>("write_recovery", body, headers);
    },
    readRecovery: (copyId) =>
      copyId === undefined ? invoke<Recovery | null>("read_recovery") : invoke<Recovery | null>("read_recovery", { copyId }),
    clearRecovery: async (copyId) => {
      await (copyId === undefined ? invoke("clear_recovery") : invoke("clear_recovery", { copyId }));
    },
    reopenLast: () => invoke<LastScript>("reopen_last_script"),
    setLastScript: async (path) => {
      await invoke("set_last_script", { path });
    },
    saveExport: (bytes, kind, name) => bridge.invokeRaw<string | null>("save_export", bytes, exportHeaders(kind, name)),
    confirmDiscard: (message) =>
      bridge.message(message, {
        title: "Unsaved changes",
        kind: "warning",
        okLabel: "Discard changes",
        cancelLabel: "Keep editing",
      }),
    confirmOverwriteChanged: (name) =>
      bridge.message(changedOnDiskQuestion(name), {
        title: "File changed on disk",
        kind: "warning",
        okLabel: "Replace with mine",
        cancelLabel: "Keep both for now",
      }),
    // The native message dialog answers true only for its confirming button, so a dialog closed
    // without a button (Escape, the window's close box) cannot be told apart from the cancelling
    // one. Closing the offer must keep the copy, never delete it, so "Discard" is the button that
    // has to be pressed explicitly: only that answer deletes the writer's unsaved text.
    confirmRecover: async (record) =>
      !(await bridge.message(recoverQuestion(record), {
        title: "Recover unsaved changes",
        kind: "info",
        okLabel: "Discard",
        cancelLabel: "Recover",
      })),
  };
}

export function createStandaloneFileCommands(confirm: (message: string) => boolean = defaultConfirm): FileCommands {
  const needsDesktop = () => Promise.reject(new Error(STANDALONE_FILES_MESSAGE));
  return {
    openWithDialog: needsDesktop,
    openRecent: needsDesktop,
    save: needsDesktop,
    saveAs: needsDesktop,
    saveCopy: needsDesktop,
    recent: async () => [],
    fileChanged: async () => null,
    writeRecovery: async () => ({ copyId: "" }),
    readRecovery: async () => null,
    clearRecovery: async () => undefined,
    reopenLast: async () => ({ kind: "none" }),
    setLastScript: async () => undefined,
    saveExport: needsDesktop,
    confirmDiscard: async (message) => confirm(message),
    confirmOverwriteChanged: async () => false,
    confirmRecover: async () => false,
  };
}

function defaultConfirm(message: string): boolean {
  return typeof window !== "undefined" && typeof window.confirm === "function" ? window.confirm(message) : false;
}

/** The desktop form inside the desktop shell, the stand-alone form anywhere else. */
export function createFileCommands(bridge: DesktopBridge = desktopBridge): FileCommands {
  return bridge.isDesktop() ? createDesktopFileCommands(bridge) : createStandaloneFileCommands();
}
