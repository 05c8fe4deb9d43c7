import { fileErrorMessage } from "./fileErrorMessage";
import type { FileCommands } from "./fileCommands";
import { savedFileOf, type LastScript, type OpenedFile, type Recovery, type SavedFile } from "../desktop/fileTypes";
import { detectLineEnding, withLineEnding, withoutLineEnding, type LineEnding } from "./lineEndings";
import { scriptTitle } from "../screenplay/scriptTitle";
import { exceedsScriptSize, tooLargeToSaveMessage } from "../screenplay/scriptSizeLimit";
import type { SaveState } from "./saveState";
import type { SessionStore } from "./sessionStore";
import type { SessionTimers } from "./sessionTimers";
import type { EditorRef } from "./sessionTypes";

export const DISCARD_QUESTION = "This script has unsaved changes. Discard them and continue?";
export const CHANGED_ON_DISK_MESSAGE = "Another program changed this file. Save to choose which version to keep.";

/** What "Keep both for now" tells the writer once their text is in a copy beside the script. */
export function keptBothMessage(copyName: string, scriptName: string): string {
  return `Your version is saved as \u201c${copyName}\u201d beside \u201c${scriptName}\u201d, which keeps the other program's changes.`;
}

/** Leads the notice when "Keep both for now" could not write the copy; the reason follows. */
export const KEEP_BOTH_FAILED = "Your version could not be saved as a copy, so it stays here unsaved:";

export type SaveMode = "save" | "saveAs" | "autosave";
/** What a replacing operation loads: a new empty script, a file, or nothing (cancelled). */
export type Loaded = "new" | OpenedFile | null | undefined;

const ALLOW_READ_ONLY = { allowWhileReadOnly: true };

export interface FileOperationDeps {
  store: SessionStore;
  commands: FileCommands;
  editor: EditorRef;
  timers: SessionTimers;
  handleDocumentChange(text: string, cursor: number): void;
  /** Shows the writer a notice: news ("info") or an error. */
  notify(message: string, kind?: "info"): void;
}

/**
 * The steps of the session's file work: loading a text, replacing the document, saving, the start
 * procedure with its recovery offer, and the check for changes on disk. Each step runs inside the
 * session's operation queue and re-reads the current state after every wait.
 */
export class FileOperations {
  /**
   * The line breaks the document came with. The session's texts are always in the editor's form
   * ("\n"); only what goes to disk is converted back, so comparisons stay like with like.
   */
  private lineEnding: LineEnding = "lf";

  constructor(private readonly deps: FileOperationDeps) {}

  private get state() {
    return this.deps.store.current;
  }

  private update(patch: Parameters<SessionStore["update"]>[0]): void {
    this.deps.store.update(patch);
  }

  async discardCheck(): Promise<boolean> {
    // Typing held for the editor during a wait is an unsaved change too.
    if (this.state.documentValue === this.state.savedValue && this.state.heldTyping === "") return true;
    return this.deps.commands.confirmDiscard(DISCARD_QUESTION);
  }

  private putIntoEditor(text: string, cursor: number): void {
    this.deps.editor.current?.replaceDocument(text, cursor, ALLOW_READ_ONLY);
  }

  /** The document's text as it is written for the native side: in the style it was opened with. */
  onDisk(text: string): string {
    return withLineEnding(text, this.lineEnding);
  }

  /**
   * Loads a text as the saved state; its line-ending style is remembered for every later write. `base`:
   * the version under which the native side keeps `contents` for the script's recovery copy.
   */
  loadStep(contents: string, file: SavedFile | null, base?: number): void {
    this.deps.timers.noteCopyBase(file?.path ?? null, contents, base);
    this.lineEnding = detectLineEnding(contents);
    const text = withoutLineEnding(contents, this.lineEnding);
    this.deps.store.batch(() => {
      this.update({ changedOnDiskHold: false, recoveredHold: false, draftName: null });
      this.putIntoEditor(text, 0);
      this.update({
        documentValue: text,
        savedValue: text,
        cursorPosition: 0,
        file,
        saveState: { kind: "idle" },
        lastError: null,
        loadRevision: this.state.loadRevision + 1,
      });
    });
  }

  /**
   * Puts a text that comes from elsewhere (a draft's text from the service) as an unsaved change, in its
   * own line-ending style: the next save writes its bytes exactly, and reading that file back gives the
   * text the editor holds now. Answers that text (the editor's form of `text`).
   */
  putForeign(text: string, cursor: number): string {
    this.lineEnding = detectLineEnding(text);
    const own = withoutLineEnding(text, this.lineEnding);
    this.putAsChange(own, Math.min(cursor, own.length));
    return own;
  }

  /** Puts a text into the editor as an unsaved change over whatever was loaded. */
  putAsChange(text: string, cursor: number): void {
    this.putIntoEditor(text, cursor);
    this.deps.handleDocumentChange(text, cursor);
  }

  async refreshRecent(): Promise<void> {
    // The list only feeds the menus; a failure to fetch it must not turn a finished open or save
    // into an error, so the old list simply stays.
    try {
      const recent = await this.deps.commands.recent();
      this.update({ recent });
    } catch {
      /* keep the list we have */
    }
  }

  async replaceStep(loader: () => Promise<Loaded>): Promise<void> {
    const before = this.state.documentValue;
    if (!(await this.discardCheck())) return;
    const loaded = await loader();
    if (!loaded) return;
    if (this.state.documentValue !== before && !(await this.discardCheck())) return;
    if (loaded === "new") {
      this.loadStep("", null);
      return;
    }
    this.loadStep(loaded.contents, savedFileOf(loaded), loaded.recoveryBase);
    await this.refreshRecent();
  }

  async saveStep(mode: SaveMode): Promise<void> {
    const { documentValue: text, savedValue, file, changedOnDiskHold, recoveredHold, draftName } = this.state;
    if (mode === "autosave" && (!file || changedOnDiskHold || recoveredHold || text === savedValue)) return;
    const contents = this.onDisk(text);
    const before = this.state.saveState;
    if (exceedsScriptSize(contents)) {
      // The native core would refuse it too; a text this large is not sent for nothing. The file stays
      // as it was, the text stays in the editor, and the failed save lets the recovery copy take it.
      this.saveFailed(mode, tooLargeToSaveMessage(file?.name ?? `${scriptTitle(draftName)}.fountain`), before);
      return;
    }
    this.deps.timers.noteSaveStarted();
    this.update({ saveState: { kind: "saving" } });
    try {
      let saved: SavedFile | null = null;
      if (file && mode !== "saveAs") {
        let outcome = await this.deps.commands.save(file.path, contents, { expected: file, overwriteChanged: false });
        if (outcome.kind === "changedOnDisk") {
          if (mode === "autosave") {
            this.update({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
            return;
          }
          if (!(await this.deps.commands.confirmOverwriteChanged(file.name))) {
            // The writer's own Save was held back: the title bar names that save, not the autosave.
            this.update({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE, during: "save" } });
            await this.keepBoth(file, contents);
            return;
          }
          outcome = await this.deps.commands.save(file.path, contents, { expected: file, overwriteChanged: true });
        }
        if (outcome.kind === "saved") saved = savedFileOf(outcome);
      } else {
        const suggested = file ? file.name : `${scriptTitle(draftName)}.fountain`;
        const answer = await this.deps.commands.saveAs(contents, suggested);
        if (answer) saved = savedFileOf(answer);
      }
      if (!saved) {
        this.update({ saveState: { kind: "idle" } });
        return;
      }
      this.update({
        file: saved,
        savedValue: text,
        saveState: { kind: "saved", at: new Date().toISOString() },
        changedOnDiskHold: false,
        recoveredHold: false,
      });
      await this.refreshRecent();
    } catch (error) {
      this.saveFailed(mode, fileErrorMessage(error), before);
    }
  }

  /**
   * "Keep both for now": the file keeps what the other program wrote, and the writer's text is written
   * into a new file beside it ("Name 2.fountain"), so both are on disk. The text stays in the editor on
   * the held script: a later Save asks again. A copy that cannot be written is said in a notice; the
   * text is then kept by the recovery copy.
   */
  private async keepBoth(file: SavedFile, contents: string): Promise<void> {
    try {
      const copy = await this.deps.commands.saveCopy(file.path, contents);
      this.deps.notify(keptBothMessage(copy.name, file.name), "info");
      await this.refreshRecent();
    } catch (error) {
      this.deps.notify(`${KEEP_BOTH_FAILED} ${fileErrorMessage(error)}`);
    }
  }

  /**
   * A failed save in the title bar and, when the writer asked for it, in a notice (thrown to the
   * queue, which shows it). An autosave that fails for the reason the writer's own Save just failed
   * keeps that failure shown: the writer reads what happened to the save they asked for.
   */
  private saveFailed(mode: SaveMode, message: string, before: SaveState): void {
    const sameAsAsked = before.kind === "error" && before.during === "save" && before.message === message;
    const asked = mode !== "autosave" || sameAsAsked;
    this.update({ saveState: asked ? { kind: "error", message, during: "save" } : { kind: "error", message } });
    if (mode !== "autosave") throw new Error(message);
  }

  async start(): Promise<void> {
    try {
      if (await this.offerCopies()) return;
      const last: LastScript = await this.deps.commands.reopenLast().catch((): LastScript => ({ kind: "none" }));
      if (last.kind === "none" || this.state.documentValue !== "" || this.state.file) return;
      if (last.kind === "opened") {
        this.loadStep(last.contents, savedFileOf(last), last.recoveryBase);
        await this.refreshRecent();
        this.update({ launch: { kind: "reopened", path: last.path, revision: this.state.loadRevision } });
      } else {
        this.update({ launch: last });
      }
    } finally {
      this.update({ ready: true });
    }
  }

  /**
   * Offers the recovery copies there are, the most recent first, one question each. A copy that holds
   * just what its file holds (the program ended after a save but before the copy was removed) has
   * nothing to recover and goes; a copy the writer discards goes. The first one recovered fills this
   * window, and the copies not yet asked about stay for the next start. Answers whether one was recovered.
   */
  private async offerCopies(): Promise<boolean> {
    const first = await this.deps.commands.readRecovery().catch(() => null);
    if (!first) return false;
    const ids = first.copyIds ?? (first.copyId !== undefined ? [first.copyId] : []);
    if (ids.length === 0) ids.push("");
    for (const [index, id] of ids.entries()) {
      const record = index === 0 ? first : await this.deps.commands.readRecovery(id).catch(() => null);
      if (!record) continue;
      const copyId = record.copyId ?? (id === "" ? undefined : id);
      // The file the copy belongs to, read before the question.
      const opened = record.path ? await this.deps.commands.openRecent(record.path).catch(() => null) : null;
      if (opened && opened.contents === record.contents) {
        await this.deps.commands.clearRecovery(copyId).catch(() => undefined);
        continue;
      }
      const before = this.state.documentValue;
      if (await this.deps.commands.confirmRecover(record)) {
        await this.recover(record, before, opened, copyId);
        return true;
      }
      await this.deps.commands.clearRecovery(copyId).catch(() => undefined);
    }
    return false;
  }

  private async recover(record: Recovery, before: string, opened: OpenedFile | null, copyId: string | undefined): Promise<void> {
    if (this.state.documentValue !== before && !(await this.discardCheck())) return;
    this.deps.store.batch(() => {
      if (opened) {
        // The file's stamp when the copy was taken (its time, and its size and digest where the copy
        // kept them): a file changed since then is caught by the next save as changed on disk instead
        // of being overwritten.
        this.loadStep(opened.contents, {
          path: opened.path,
          name: opened.name,
          modifiedMs: record.baseModifiedMs ?? 0,
          ...(record.baseSize != null && { size: record.baseSize }),
          ...(record.baseSha256 != null && { sha256: record.baseSha256 }),
        }, opened.recoveryBase);
      } else {
        this.loadStep("", null);
      }
      // The copy was written in the document's style; a copy in CRLF is a CRLF document again.
      this.lineEnding = detectLineEnding(record.contents);
      this.putAsChange(withoutLineEnding(record.contents, this.lineEnding), 0);
      // The recovered text is the writer's to look at first: the file is written when they save.
      if (opened) this.update({ recoveredHold: true });
      if (copyId !== undefined) this.deps.timers.adoptCopy(copyId);
    });
    if (opened) await this.refreshRecent();
  }

  async checkDiskOnFocus(): Promise<void> {
    const file = this.state.file;
    if (!file) return;
    // Time, size and (for a small file) content: another program that kept the old time is caught too.
    const changed = await this.deps.commands.fileChanged(file.path, file).catch(() => null);
    if (!changed) return;
    if (this.state.isDirty) {
      this.update({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
      return;
    }
    const opened = await this.deps.commands.openRecent(file.path);
    if (this.state.documentValue === this.state.savedValue) {
      this.loadStep(opened.contents, savedFileOf(opened), opened.recoveryBase);
    }
  }
}
