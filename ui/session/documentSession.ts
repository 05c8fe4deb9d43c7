import { fileErrorMessage } from "./fileErrorMessage";
import type { FileCommands } from "./fileCommands";
import { detectLineEnding, withLineEnding, withoutLineEnding, type LineEnding } from "./lineEndings";
import type { LastScript, OpenedFile, RecentFile, Recovery, SavedFile } from "./fileTypes";
import type { SaveState } from "./saveState";
import { scriptTitle } from "./scriptTitle";

export const AUTOSAVE_DELAY_MS = 4_000;
export const RECOVERY_MIN_DELAY_MS = 1_000;
export const RECOVERY_INTERVAL_MS = 5_000;
export const DISCARD_QUESTION = "This script has unsaved changes. Discard them and continue?";
export const CHANGED_ON_DISK_MESSAGE = "Another program changed this file. Save to choose which version to keep.";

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

export interface SessionState {
  documentValue: string;
  cursorPosition: number;
  savedValue: string;
  isDirty: boolean;
  file: SavedFile | null;
  saveState: SaveState;
  lastError: DocumentError | null;
  recent: RecentFile[];
  draftName: string | null;
  loadRevision: number;
  launch: LaunchNotice | null;
  ready: boolean;
  /** The open file was changed by another program and the writer's text was not written over it. */
  changedOnDiskHold: boolean;
  settledCount: number;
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

type SaveMode = "save" | "saveAs" | "autosave";
type Loaded = "new" | OpenedFile | null | undefined;

const INITIAL_STATE: SessionState = {
  documentValue: "",
  cursorPosition: 0,
  savedValue: "",
  isDirty: false,
  file: null,
  saveState: { kind: "idle" },
  lastError: null,
  recent: [],
  draftName: null,
  loadRevision: 0,
  launch: null,
  ready: false,
  changedOnDiskHold: false,
  settledCount: 0,
};

const ALLOW_READ_ONLY = { allowWhileReadOnly: true };

function rejectionMessage(error: unknown): string {
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return fileErrorMessage(error);
}

function isCovered(state: SessionState): boolean {
  return state.file !== null && state.saveState.kind !== "error";
}

/**
 * The owner of the one document the window edits. Whole-document operations run one at a time
 * through a promise queue and re-read the current state after every wait, so an operation that
 * started earlier never works on stale text. Typing (handleDocumentChange) is never queued.
 */
export class DocumentSessionController implements DocumentSessionActions {
  private state: SessionState = INITIAL_STATE;
  private readonly listeners = new Set<() => void>();
  private batchDepth = 0;
  private batchStart: SessionState | null = null;

  private tail: Promise<unknown> = Promise.resolve();
  private pending = 0;
  private errorCounter = 0;

  private started = false;
  private attached = false;
  private autosaveTimer: ReturnType<typeof setTimeout> | undefined;
  private autosaveQueued = false;
  private recoveryTimer: ReturnType<typeof setTimeout> | undefined;
  private copyMayExist = false;
  private lastCopyAt: number | null = null;
  private lastScriptRecorded = false;
  /**
   * The line breaks the document came with. The session's texts are always in the editor's form
   * ("\n"); only what goes to disk is converted back, so comparisons stay like with like.
   */
  private lineEnding: LineEnding = "lf";

  constructor(
    private readonly commands: FileCommands,
    private readonly editor: EditorRef,
    private readonly host: Pick<Window, "addEventListener" | "removeEventListener"> | null =
      typeof window === "undefined" ? null : window,
  ) {}

  // ---- observation ---------------------------------------------------------------------------

  getSnapshot = (): SessionState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /**
   * Starts the session's life on the page: the start procedure (once), the recent list, the focus
   * check and the timers. Returns the detach function; attaching again after a detach (React's
   * strict mode does that) re-arms the timers without starting over.
   */
  attach(): () => void {
    this.attached = true;
    const onFocus = () => void this.enqueue(() => this.checkDiskOnFocus());
    this.host?.addEventListener("focus", onFocus);
    if (!this.started) {
      this.started = true;
      void this.refreshRecent();
      void this.enqueue(() => this.start());
    }
    this.react(null, this.state);
    return () => {
      this.attached = false;
      this.host?.removeEventListener("focus", onFocus);
      clearTimeout(this.autosaveTimer);
      clearTimeout(this.recoveryTimer);
    };
  }

  // ---- state ---------------------------------------------------------------------------------

  private update(patch: Partial<SessionState>): void {
    const prev = this.state;
    const next = { ...prev, ...patch };
    next.isDirty = next.documentValue !== next.savedValue;
    this.state = next;
    if (this.batchDepth > 0) return;
    this.emit(prev);
  }

  private batch(work: () => void): void {
    if (this.batchDepth++ === 0) this.batchStart = this.state;
    try {
      work();
    } finally {
      if (--this.batchDepth === 0) {
        const prev = this.batchStart ?? this.state;
        this.batchStart = null;
        if (prev !== this.state) this.emit(prev);
      }
    }
  }

  private emit(prev: SessionState): void {
    this.react(prev, this.state);
    for (const listener of this.listeners) listener();
  }

  /** The session's reactions to its own state: autosave, recovery copies, the last-script record. */
  private react(prev: SessionState | null, next: SessionState): void {
    if (!this.attached) return;
    const changed = <K extends keyof SessionState>(...keys: K[]) => prev === null || keys.some((k) => prev[k] !== next[k]);

    if (changed("documentValue", "file", "isDirty", "ready", "settledCount")) this.armAutosave();
    if (changed("ready", "isDirty", "documentValue") || prev === null || isCovered(prev) !== isCovered(next)) {
      this.armRecoveryCopy();
    }
    // Re-attaching (prev null) is no change of the document: the record is already up to date.
    if (prev !== null && next.ready && (changed("ready", "loadRevision") || prev.file?.path !== next.file?.path)) {
      this.recordLastScript();
    }
  }

  private armAutosave(): void {
    clearTimeout(this.autosaveTimer);
    const s = this.state;
    if (!s.ready || !s.file || !s.isDirty || s.changedOnDiskHold) return;
    this.autosaveTimer = setTimeout(() => {
      if (this.autosaveQueued) return;
      this.autosaveQueued = true;
      void this.enqueue(async () => {
        this.autosaveQueued = false;
        await this.saveStep("autosave");
      });
    }, AUTOSAVE_DELAY_MS);
  }

  private armRecoveryCopy(): void {
    clearTimeout(this.recoveryTimer);
    const s = this.state;
    if (!s.ready) return;
    if (!s.isDirty) {
      if (this.copyMayExist) {
        this.copyMayExist = false;
        this.commands.clearRecovery().catch(() => undefined);
      }
      return;
    }
    this.copyMayExist = true;
    if (isCovered(s) && !s.changedOnDiskHold) return;
    const sinceLast = this.lastCopyAt === null ? Infinity : Date.now() - this.lastCopyAt;
    const delay = Math.max(RECOVERY_MIN_DELAY_MS, RECOVERY_INTERVAL_MS - sinceLast);
    this.recoveryTimer = setTimeout(() => this.writeRecoveryCopy(), delay);
  }

  private writeRecoveryCopy(): void {
    const now = Date.now();
    this.lastCopyAt = now;
    const { documentValue, file } = this.state;
    this.commands
      .writeRecovery({
        contents: this.onDisk(documentValue),
        path: file?.path ?? null,
        name: file?.name ?? null,
        baseModifiedMs: file?.modifiedMs ?? null,
        savedAtMs: now,
      })
      .catch((error) => console.warn("desktop: recovery copy failed", error));
  }

  private recordLastScript(): void {
    const path = this.state.file?.path ?? null;
    const first = !this.lastScriptRecorded;
    this.lastScriptRecorded = true;
    // A start without a script must not erase the record of the last one.
    if (first && path === null) return;
    this.commands.setLastScript(path).catch(() => undefined);
  }

  // ---- queue ---------------------------------------------------------------------------------

  private enqueue<T>(operation: () => Promise<T>): Promise<T | undefined> {
    this.pending += 1;
    const run = this.tail
      .then(operation)
      .then(
        (value) => value,
        (error: unknown) => {
          this.reportError(error);
          return undefined;
        },
      )
      .finally(() => {
        this.pending -= 1;
        this.update({ settledCount: this.state.settledCount + 1 });
      });
    this.tail = run;
    return run;
  }

  private async queueDrained(): Promise<void> {
    while (this.pending > 0) await this.tail.catch(() => undefined);
  }

  private reportError(error: unknown): void {
    this.errorCounter += 1;
    this.update({ lastError: { id: this.errorCounter, message: fileErrorMessage(error) } });
  }

  // ---- steps ---------------------------------------------------------------------------------

  private async discardCheck(): Promise<boolean> {
    if (this.state.documentValue === this.state.savedValue) return true;
    return this.commands.confirmDiscard(DISCARD_QUESTION);
  }

  private putIntoEditor(text: string, cursor: number): void {
    this.editor.current?.replaceDocument(text, cursor, ALLOW_READ_ONLY);
  }

  /** The document's text as it is written for the native side: in the style it was opened with. */
  private onDisk(text: string): string {
    return withLineEnding(text, this.lineEnding);
  }

  /** Loads a text as the saved state; its line-ending style is remembered for every later write. */
  private loadStep(contents: string, file: SavedFile | null): void {
    this.lineEnding = detectLineEnding(contents);
    const text = withoutLineEnding(contents, this.lineEnding);
    this.batch(() => {
      this.update({ changedOnDiskHold: false, draftName: null });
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

  /** Puts a text into the editor as an unsaved change over whatever was loaded. */
  private putAsChange(text: string, cursor: number): void {
    this.putIntoEditor(text, cursor);
    this.handleDocumentChange(text, cursor);
  }

  private async refreshRecent(): Promise<void> {
    // The list only feeds the menus; a failure to fetch it must not turn a finished open or save
    // into an error, so the old list simply stays.
    try {
      const recent = await this.commands.recent();
      this.update({ recent });
    } catch {
      /* keep the list we have */
    }
  }

  private async replaceStep(loader: () => Promise<Loaded>): Promise<void> {
    const before = this.state.documentValue;
    if (!(await this.discardCheck())) return;
    const loaded = await loader();
    if (!loaded) return;
    if (this.state.documentValue !== before && !(await this.discardCheck())) return;
    if (loaded === "new") {
      this.loadStep("", null);
      return;
    }
    this.loadStep(loaded.contents, { path: loaded.path, name: loaded.name, modifiedMs: loaded.modifiedMs });
    await this.refreshRecent();
  }

  private async saveStep(mode: SaveMode): Promise<void> {
    const { documentValue: text, savedValue, file, changedOnDiskHold, draftName } = this.state;
    if (mode === "autosave" && (!file || changedOnDiskHold || text === savedValue)) return;
    this.update({ saveState: { kind: "saving" } });
    try {
      let saved: SavedFile | null = null;
      if (file && mode !== "saveAs") {
        let outcome = await this.commands.save(file.path, this.onDisk(text), {
          expectedModifiedMs: file.modifiedMs,
          overwriteChanged: false,
        });
        if (outcome.kind === "changedOnDisk") {
          if (mode === "autosave" || !(await this.commands.confirmOverwriteChanged(file.name))) {
            this.update({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
            return;
          }
          outcome = await this.commands.save(file.path, this.onDisk(text), {
            expectedModifiedMs: file.modifiedMs,
            overwriteChanged: true,
          });
        }
        if (outcome.kind === "saved") saved = { path: outcome.path, name: outcome.name, modifiedMs: outcome.modifiedMs };
      } else {
        const suggested = file ? file.name : `${scriptTitle(draftName)}.fountain`;
        const answer = await this.commands.saveAs(this.onDisk(text), suggested);
        if (answer) saved = { path: answer.path, name: answer.name, modifiedMs: answer.modifiedMs };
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
      });
      await this.refreshRecent();
    } catch (error) {
      this.update({ saveState: { kind: "error", message: fileErrorMessage(error) } });
    }
  }

  private async start(): Promise<void> {
    try {
      const record = await this.commands.readRecovery().catch(() => null);
      if (record) {
        const before = this.state.documentValue;
        if (await this.commands.confirmRecover(record)) {
          await this.recover(record, before);
          return;
        }
        await this.commands.clearRecovery().catch(() => undefined);
      }
      const last: LastScript = await this.commands.reopenLast().catch((): LastScript => ({ kind: "none" }));
      if (last.kind === "none" || this.state.documentValue !== "" || this.state.file) return;
      if (last.kind === "opened") {
        this.loadStep(last.contents, { path: last.path, name: last.name, modifiedMs: last.modifiedMs });
        await this.refreshRecent();
        this.update({ launch: { kind: "reopened", path: last.path, revision: this.state.loadRevision } });
      } else {
        this.update({ launch: last });
      }
    } finally {
      this.update({ ready: true });
    }
  }

  private async recover(record: Recovery, before: string): Promise<void> {
    const opened = record.path ? await this.commands.openRecent(record.path).catch(() => null) : null;
    if (this.state.documentValue !== before && !(await this.discardCheck())) return;
    this.batch(() => {
      if (opened) {
        // The file's time when the copy was taken: a file changed since then is caught by the
        // next save as changed on disk instead of being overwritten.
        this.loadStep(opened.contents, { path: opened.path, name: opened.name, modifiedMs: record.baseModifiedMs ?? 0 });
      } else {
        this.loadStep("", null);
      }
      // The copy was written in the document's style; a copy in CRLF is a CRLF document again.
      this.lineEnding = detectLineEnding(record.contents);
      this.putAsChange(withoutLineEnding(record.contents, this.lineEnding), 0);
      this.copyMayExist = true;
    });
    if (opened) await this.refreshRecent();
  }

  private async checkDiskOnFocus(): Promise<void> {
    const file = this.state.file;
    if (!file) return;
    const time = await this.commands.fileModified(file.path).catch(() => null);
    if (time === null || time === file.modifiedMs) return;
    if (this.state.isDirty) {
      this.update({ changedOnDiskHold: true, saveState: { kind: "error", message: CHANGED_ON_DISK_MESSAGE } });
      return;
    }
    const opened = await this.commands.openRecent(file.path);
    if (this.state.documentValue === this.state.savedValue) {
      this.loadStep(opened.contents, { path: opened.path, name: opened.name, modifiedMs: opened.modifiedMs });
    }
  }

  // ---- actions -------------------------------------------------------------------------------

  handleDocumentChange = (text: string, cursor?: number): void => {
    this.update(typeof cursor === "number" ? { documentValue: text, cursorPosition: cursor } : { documentValue: text });
  };

  dismissError = (): void => {
    this.update({ lastError: null });
  };

  newFile = async (): Promise<void> => {
    await this.enqueue(() => this.replaceStep(async () => "new"));
  };

  open = async (): Promise<void> => {
    await this.enqueue(() => this.replaceStep(() => this.commands.openWithDialog()));
  };

  openRecent = async (path: string): Promise<void> => {
    await this.enqueue(() => this.replaceStep(() => this.commands.openRecent(path)));
  };

  openPath = async (path: string): Promise<OpenPathResult> => {
    const result = await this.enqueue(async (): Promise<OpenPathResult> => {
      const revision = this.state.loadRevision;
      let failure: string | null = null;
      await this.replaceStep(() =>
        this.commands.openRecent(path).catch((error: unknown) => {
          failure = fileErrorMessage(error);
          return null;
        }),
      );
      if (failure !== null) return { state: "failed", message: failure };
      if (this.state.loadRevision !== revision && this.state.file?.path === path) return { state: "opened" };
      return { state: "cancelled" };
    });
    return result ?? { state: "cancelled" };
  };

  importDocument = async (loader: () => Promise<ImportedDocument | null | undefined>): Promise<void> => {
    await this.enqueue(async () => {
      const before = this.state.documentValue;
      if (!(await this.discardCheck())) return;
      const imported = await loader();
      if (!imported) return;
      if (this.state.documentValue !== before && !(await this.discardCheck())) return;
      this.batch(() => {
        this.loadStep("", null);
        this.update({ draftName: imported.title === "" ? null : imported.title });
        this.putAsChange(imported.content, 0);
      });
    });
  };

  openDraftFile = async (contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult> => {
    const result = await this.enqueue(async (): Promise<OpenDraftFileResult> => {
      try {
        const before = this.state.documentValue;
        if (!(await this.discardCheck())) return { state: "cancelled" };
        const saved = await saveFile();
        if (!saved) return { state: "cancelled" };
        await this.refreshRecent();
        if (this.state.documentValue !== before && !(await this.discardCheck())) {
          return { state: "kept", path: saved.path, name: saved.name };
        }
        this.loadStep(contents, { path: saved.path, name: saved.name, modifiedMs: saved.modifiedMs });
        return { state: "opened", path: saved.path };
      } catch (error) {
        return { state: "failed", message: rejectionMessage(error) };
      }
    });
    return result ?? { state: "cancelled" };
  };

  save = async (): Promise<void> => {
    await this.enqueue(() => this.saveStep("save"));
  };

  saveAs = async (): Promise<void> => {
    await this.enqueue(() => this.saveStep("saveAs"));
  };

  saveQuietly = async (): Promise<void> => {
    await this.enqueue(() => this.saveStep("autosave"));
  };

  saveForRestart = async (): Promise<boolean> => {
    await this.save();
    return !this.state.isDirty;
  };

  applyRemoteText = async (path: string, text: string, expected: string): Promise<ApplyRemoteResult> => {
    const result = await this.enqueue(async (): Promise<ApplyRemoteResult> => {
      const { file, documentValue, savedValue } = this.state;
      if (!file || file.path !== path) return "gone";
      if (documentValue !== expected || savedValue !== expected) return "changed";
      const cursor = Math.min(this.editor.current?.getCursor() ?? 0, text.length);
      this.putAsChange(text, cursor);
      await this.saveStep("autosave");
      return this.state.file?.path === path && this.state.savedValue === text ? "applied" : "unsaved";
    });
    return result ?? "unsaved";
  };

  syncDocument = (): DocumentView => ({
    path: this.state.file?.path ?? null,
    text: this.state.documentValue,
    savedText: this.state.savedValue,
  });

  confirmClose = async (): Promise<boolean> => {
    await this.queueDrained();
    if (!(await this.discardCheck())) return false;
    // The writer gave the changes up: a copy timer still pending must not bring them back as a
    // recovery offer after the window is gone.
    clearTimeout(this.recoveryTimer);
    this.copyMayExist = false;
    await this.commands.clearRecovery().catch(() => undefined);
    return true;
  };
}
