/**
 * The owner of the one document the window edits. Its parts each have one concern: the state with
 * its subscribers (sessionStore), whole-document operations one at a time (operationQueue), the
 * timers that react to the state (sessionTimers) and the file steps (fileOperations). This module
 * joins them and offers the session's operations.
 */
import { pageLongTaskHolds, type LongTaskHolds } from "../scheduling/longTaskHolds";
import { fileErrorMessage } from "./fileErrorMessage";
import type { FileCommands } from "./fileCommands";
import { savedFileOf, type SavedFile } from "../desktop/fileTypes";
import { FileOperations } from "./fileOperations";
import { OperationQueue } from "./operationQueue";
import { hasUnsavedChanges, SessionStore, type SessionState } from "./sessionStore";
import { SessionTimers } from "./sessionTimers";
import { newWindowId } from "./recoveryCopyWriter";
import type { DocumentSessionActions, EditorRef, ImportedDocument, LatestText } from "./sessionTypes";
import type { ApplyRemoteResult, DocumentView, OpenDraftFileResult, OpenPathResult } from "../sync/syncHost";

export { AUTOSAVE_DELAY_MS, LONGEST_WAIT_MS, RECOVERY_INTERVAL_MS, RECOVERY_MIN_DELAY_MS } from "./sessionTimers";
export { CHANGED_ON_DISK_MESSAGE, DISCARD_QUESTION, KEEP_BOTH_FAILED, keptBothMessage } from "./fileOperations";
export type { SessionState } from "./sessionStore";
export type * from "./sessionTypes";

/** Leads the notice shown when a recovery copy could not be written; the reason follows. */
export const RECOVERY_COPY_FAILED = "Your unsaved changes could not be copied for recovery.";

function rejectionMessage(error: unknown): string {
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return fileErrorMessage(error);
}

/**
 * Whole-document operations run one at a time through the queue and re-read the current state
 * after every wait, so an operation that started earlier never works on stale text. Typing
 * (handleDocumentChange) is never queued.
 */
export class DocumentSessionController implements DocumentSessionActions {
  private readonly store: SessionStore;
  private readonly queue: OperationQueue;
  private readonly timers: SessionTimers;
  private readonly files: FileOperations;
  private errorCounter = 0;
  /** The id of the notice that a recovery copy failed, while no copy has been written since. */
  private copyFailedError: number | null = null;
  private started = false;

  constructor(
    private readonly commands: FileCommands,
    private readonly editor: EditorRef,
    private readonly host: Pick<Window, "addEventListener" | "removeEventListener"> | null =
      typeof window === "undefined" ? null : window,
    longTaskHolds: LongTaskHolds = pageLongTaskHolds,
  ) {
    this.store = new SessionStore((prev, next) => this.timers.react(prev, next));
    this.queue = new OperationQueue(
      (error) => this.reportError(error),
      () => this.store.update({ settledCount: this.store.current.settledCount + 1 }),
    );
    this.timers = new SessionTimers({
      store: this.store,
      commands,
      queue: this.queue,
      autosave: () => this.files.saveStep("autosave"),
      onDisk: (text) => this.files.onDisk(text),
      untitledId: newWindowId(),
      longTaskHolds,
      onCopyFailed: (reason) => {
        this.reportError(`${RECOVERY_COPY_FAILED} ${fileErrorMessage(reason)}`);
        this.copyFailedError = this.errorCounter;
      },
      // The notice that the changes could not be copied is no longer true: it goes, unless another
      // error has taken its place.
      onCopyWrittenAgain: () => {
        if (this.copyFailedError !== null && this.store.current.lastError?.id === this.copyFailedError) {
          this.store.update({ lastError: null });
        }
        this.copyFailedError = null;
      },
    });
    this.files = new FileOperations({
      store: this.store,
      commands,
      editor,
      timers: this.timers,
      handleDocumentChange: this.handleDocumentChange,
      notify: (message, kind) => {
        this.errorCounter += 1;
        this.store.update({ lastError: { id: this.errorCounter, message, ...(kind && { kind }) } });
      },
    });
  }

  getSnapshot = (): SessionState => this.store.current;

  subscribe = (listener: () => void): (() => void) => this.store.subscribe(listener);

  /**
   * Starts the session's life on the page: the start procedure (once), the recent list, the focus
   * check and the timers. Returns the detach function; attaching again after a detach (React's
   * strict mode does that) re-arms the timers without starting over.
   */
  attach(): () => void {
    const onFocus = () => void this.queue.enqueue(() => this.files.checkDiskOnFocus());
    this.host?.addEventListener("focus", onFocus);
    if (!this.started) {
      this.started = true;
      void this.files.refreshRecent();
      void this.queue.enqueue(() => this.files.start());
    }
    this.timers.start();
    return () => {
      this.host?.removeEventListener("focus", onFocus);
      this.timers.stop();
    };
  }

  private reportError(error: unknown): void {
    this.errorCounter += 1;
    this.store.update({ lastError: { id: this.errorCounter, message: fileErrorMessage(error) } });
  }

  handleDocumentChange = (text: string, cursor?: number, typedAt?: number): void => {
    this.store.update({
      documentValue: text,
      ...(typeof cursor === "number" && { cursorPosition: cursor }),
      ...(typedAt !== undefined && { textTypedAt: typedAt }),
    });
  };

  holdTyping = (held: string): void => {
    this.store.update({ heldTyping: held });
  };

  latestText = (): LatestText => {
    const { documentValue, textChangedAt } = this.store.current;
    return { text: documentValue, changedAt: textChangedAt };
  };

  readText = (): string => this.store.current.documentValue;

  /** Keeps the writer's unsaved changes in a recovery copy now (a part of the page failed to draw). */
  keepTextSafe = (): Promise<void> => this.timers.copyNow();

  dismissError = (): void => {
    this.store.update({ lastError: null });
  };

  newFile = async (): Promise<void> => {
    await this.queue.enqueue(() => this.files.replaceStep(async () => "new"));
  };

  open = async (): Promise<void> => {
    await this.queue.enqueue(() => this.files.replaceStep(() => this.commands.openWithDialog()));
  };

  openRecent = async (path: string): Promise<void> => {
    await this.queue.enqueue(() => this.files.replaceStep(() => this.commands.openRecent(path)));
  };

  openPath = async (path: string): Promise<OpenPathResult> => {
    const result = await this.queue.enqueue(async (): Promise<OpenPathResult> => {
      const revision = this.store.current.loadRevision;
      let failure: string | null = null;
      await this.files.replaceStep(() =>
        this.commands.openRecent(path).catch((error: unknown) => {
          failure = fileErrorMessage(error);
          return null;
        }),
      );
      if (failure !== null) return { state: "failed", message: failure };
      if (this.store.current.loadRevision !== revision && this.store.current.file?.path === path) return { state: "opened" };
      return { state: "cancelled" };
    });
    return result ?? { state: "cancelled" };
  };

  importDocument = async (loader: () => Promise<ImportedDocument | null | undefined>): Promise<void> => {
    await this.queue.enqueue(async () => {
      const before = this.store.current.documentValue;
      if (!(await this.files.discardCheck())) return;
      const imported = await loader();
      if (!imported) return;
      if (this.store.current.documentValue !== before && !(await this.files.discardCheck())) return;
      this.store.batch(() => {
        this.files.loadStep("", null);
        this.store.update({ draftName: imported.title === "" ? null : imported.title });
        this.files.putAsChange(imported.content, 0);
      });
    });
  };

  openDraftFile = async (contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult> => {
    const result = await this.queue.enqueue(async (): Promise<OpenDraftFileResult> => {
      try {
        const before = this.store.current.documentValue;
        if (!(await this.files.discardCheck())) return { state: "cancelled" };
        const saved = await saveFile();
        if (!saved) return { state: "cancelled" };
        await this.files.refreshRecent();
        if (this.store.current.documentValue !== before && !(await this.files.discardCheck())) {
          return { state: "kept", path: saved.path, name: saved.name };
        }
        this.files.loadStep(contents, savedFileOf(saved));
        return { state: "opened", path: saved.path };
      } catch (error) {
        return { state: "failed", message: rejectionMessage(error) };
      }
    });
    return result ?? { state: "cancelled" };
  };

  save = async (): Promise<void> => {
    await this.queue.enqueue(() => this.files.saveStep("save"));
  };

  saveAs = async (): Promise<void> => {
    await this.queue.enqueue(() => this.files.saveStep("saveAs"));
  };

  saveQuietly = async (): Promise<void> => {
    await this.queue.enqueue(() => this.files.saveStep("autosave"));
  };

  saveForRestart = async (): Promise<boolean> => {
    await this.save();
    // Typing held for the editor is not in the saved text: a restart now would lose it.
    return !hasUnsavedChanges(this.store.current);
  };

  applyRemoteText = async (path: string, text: string, expected: string): Promise<ApplyRemoteResult> => {
    const result = await this.queue.enqueue(async (): Promise<ApplyRemoteResult> => {
      const { file, documentValue, savedValue } = this.store.current;
      if (!file || file.path !== path) return "gone";
      if (documentValue !== expected || savedValue !== expected) return "changed";
      const held = this.files.putForeign(text, this.editor.current?.getCursor() ?? 0);
      await this.files.saveStep("autosave");
      return this.store.current.file?.path === path && this.store.current.savedValue === held ? "applied" : "unsaved";
    });
    return result ?? "unsaved";
  };

  syncDocument = (): DocumentView => ({
    path: this.store.current.file?.path ?? null,
    text: this.store.current.documentValue,
    savedText: this.store.current.savedValue,
  });

  confirmClose = async (): Promise<boolean> => {
    await this.queue.drained();
    if (!(await this.files.discardCheck())) return false;
    // The writer gave the changes up: a copy timer still pending must not bring them back as a
    // recovery offer after the window is gone.
    await this.timers.forgetCopy();
    return true;
  };
}
