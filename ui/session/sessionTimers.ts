import type { Recovery } from "../desktop/fileTypes";
import { pageLongTaskHolds, type LongTaskHolds } from "../scheduling/longTaskHolds";
import type { FileCommands } from "./fileCommands";
import type { OperationQueue } from "./operationQueue";
import { RecoveryCopyWriter } from "./recoveryCopyWriter";
import { hasUnsavedChanges, textWithHeldTyping, type SessionState, type SessionStore } from "./sessionStore";

export const AUTOSAVE_DELAY_MS = 4_000;
/** The pause in typing after which the unsaved text is copied for recovery. */
export const RECOVERY_MIN_DELAY_MS = 1_000;
/** The longest a change waits for its recovery copy while the writer types without a pause. */
export const RECOVERY_INTERVAL_MS = 5_000;
/**
 * The longest a change may wait for the autosave. It waits for a pause in the typing, and every key
 * restarts that wait: without this bound a writer who types steadily would have nothing on disk when
 * the program dies.
 */
export const LONGEST_WAIT_MS = 10_000;

export interface TimerDeps {
  store: SessionStore;
  commands: FileCommands;
  queue: OperationQueue;
  /** The save step in autosave mode. */
  autosave(): Promise<void>;
  /** The text as it is written for the native side. */
  onDisk(text: string): string;
  /** A recovery copy could not be written (called once until a copy is written again). */
  onCopyFailed(reason: unknown): void;
  /** A recovery copy was written after one that failed. */
  onCopyWrittenAgain(): void;
  /** This window's own id, which keeps the copy of its new script apart from other windows'. */
  untitledId: string;
  /** Where the page's long tasks wait for a copy that is due (default: the page's own). */
  longTaskHolds?: LongTaskHolds;
}

/**
 * The session's reactions to its own state: the autosave timer, the recovery-copy timer and the
 * last-script record. They run only while started (the session is on the page).
 */
export class SessionTimers {
  private active = false;
  private autosaveTimer: ReturnType<typeof setTimeout> | undefined;
  private autosaveQueued = false;
  private recoveryTimer: ReturnType<typeof setTimeout> | undefined;
  private recoveryTimerArmed = false;
  private copiesInFlight = 0;
  /** While a copy is due or being written, the page's long tasks (a long script's parse) wait for it. */
  private releaseLongTasks: (() => void) | null = null;
  private copyMayExist = false;
  private readonly copies: RecoveryCopyWriter;
  private lastScriptRecorded = false;
  /** The last recovery copy failed: the writer has been told, and is told again only after a good one. */
  private copyFailing = false;
  /** When the first change that no save has taken yet was made (null: none). */
  private unsavedSince: number | null = null;
  /** When the first change that no recovery copy has taken yet was made (null: none). */
  private uncopiedSince: number | null = null;

  constructor(private readonly deps: TimerDeps) {
    this.copies = new RecoveryCopyWriter({
      commands: deps.commands,
      untitledId: deps.untitledId,
      take: () => this.takeCopy(),
      written: () => {
        if (!this.copyFailing) return;
        this.copyFailing = false;
        this.deps.onCopyWrittenAgain();
      },
      failed: (error) => {
        console.warn("desktop: recovery copy failed", error);
        if (this.copyFailing) return;
        this.copyFailing = true;
        this.deps.onCopyFailed(error);
      },
    });
  }

  /** Arms the timers for the current state; starting again after a stop re-arms without a record. */
  start(): void {
    this.active = true;
    this.react(null, this.deps.store.current);
  }

  stop(): void {
    this.active = false;
    clearTimeout(this.autosaveTimer);
    this.disarmRecoveryCopy();
  }

  /** The recovery copy `copyId` was recovered into this window: it is this window's copy now. */
  adoptCopy(copyId: string): void {
    this.copies.adopt(copyId);
    this.copyMayExist = true;
  }

  /** The native side keeps `contents` (a script as it was opened) as the base of the script's copy. */
  noteCopyBase(path: string | null, contents: string, version: number | undefined): void {
    this.copies.noteBase(path, contents, version);
  }

  /** The writer gave the changes up: no pending copy may bring them back as a recovery offer. */
  forgetCopy(): Promise<void> {
    this.disarmRecoveryCopy();
    this.copyMayExist = false;
    return this.copies.clear();
  }

  /** A save takes the text as it is now: only changes made from here on wait for the next one. */
  noteSaveStarted(): void {
    this.unsavedSince = null;
  }

  react(prev: SessionState | null, next: SessionState): void {
    this.noteChange(prev, next);
    if (!this.active) return;
    const changed = <K extends keyof SessionState>(...keys: K[]) => prev === null || keys.some((k) => prev[k] !== next[k]);

    if (changed("textGeneration", "file", "isDirty", "ready", "settledCount", "recoveredHold")) this.armAutosave();
    // A change of the text is waited for from when it was made: on a long script it reaches the session
    // (and this timer) only after the editor has done its own work for it.
    if (changed("ready", "isDirty", "textGeneration", "file", "heldTyping")) {
      // Typing held for the editor is a change made now; it changes no text generation.
      const typed = prev !== null && prev.textGeneration !== next.textGeneration && prev.heldTyping === next.heldTyping;
      this.armRecoveryCopy(typed ? next.textTypedAt : Date.now());
    }
    // Re-attaching (prev null) is no change of the document: the record is already up to date.
    if (prev !== null && next.ready && (changed("ready", "loadRevision") || prev.file?.path !== next.file?.path)) {
      this.recordLastScript();
    }
  }

  /** Keeps the times of the first change not yet saved and not yet copied. */
  private noteChange(prev: SessionState | null, next: SessionState): void {
    if (!hasUnsavedChanges(next)) {
      this.unsavedSince = null;
      this.uncopiedSince = null;
      return;
    }
    if (prev !== null && prev.textGeneration === next.textGeneration && prev.heldTyping === next.heldTyping) return;
    const made = prev === null ? Date.now() : Math.min(next.textTypedAt, Date.now());
    this.unsavedSince ??= made;
    this.uncopiedSince ??= made;
  }

  /** The pause to wait for, cut short once the first change still waiting has waited the longest. */
  private boundedDelay(delay: number, since: number | null): number {
    if (since === null) return delay;
    return Math.max(0, Math.min(delay, since + LONGEST_WAIT_MS - Date.now()));
  }

  private armAutosave(): void {
    clearTimeout(this.autosaveTimer);
    const s = this.deps.store.current;
    if (!s.ready || !s.file || !s.isDirty || s.changedOnDiskHold || s.recoveredHold) return;
    // Dirty with no change waiting (a failed save took the text): the next try counts from now.
    this.unsavedSince ??= Date.now();
    this.autosaveTimer = setTimeout(() => {
      if (this.autosaveQueued) return;
      this.autosaveQueued = true;
      void this.deps.queue.enqueue(async () => {
        this.autosaveQueued = false;
        await this.deps.autosave();
      });
    }, this.boundedDelay(AUTOSAVE_DELAY_MS, this.unsavedSince));
  }

  /**
   * Every unsaved change is copied for recovery, in a saved script as in a new one: autosave waits
   * seconds for a pause, and a crash in between would lose what was typed. A copy is taken once the
   * typing pauses (RECOVERY_MIN_DELAY_MS after `pauseFrom`, when the last change was made), or once the
   * first change not yet copied has waited RECOVERY_INTERVAL_MS while the writer types on. A keystroke
   * only moves a timer: the text is read and written once per copy, never per key.
   */
  private armRecoveryCopy(pauseFrom: number): void {
    // The hold on long tasks is kept from one key to the next: released in between, a waiting parse would
    // start in the middle of the keystroke.
    clearTimeout(this.recoveryTimer);
    this.recoveryTimerArmed = false;
    const s = this.deps.store.current;
    const unsaved = hasUnsavedChanges(s);
    if (!s.ready || !unsaved) this.letLongTasksRun();
    if (!s.ready) return;
    if (!unsaved) {
      if (this.copyMayExist) {
        this.copyMayExist = false;
        void this.copies.clear();
      }
      return;
    }
    this.copyMayExist = true;
    this.uncopiedSince ??= Date.now();
    const since = this.uncopiedSince;
    const now = Date.now();
    const pause = RECOVERY_MIN_DELAY_MS - Math.max(now - pauseFrom, 0);
    const delay = Math.max(0, Math.min(pause, since + RECOVERY_INTERVAL_MS - now));
    this.recoveryTimer = setTimeout(() => {
      this.recoveryTimerArmed = false;
      void this.writeRecoveryCopy();
    }, delay);
    this.recoveryTimerArmed = true;
    // The copy is taken and handed to the native side before a long parse holds the page: taken after
    // it, the copy of a long script would land seconds after the pause.
    this.releaseLongTasks ??= (this.deps.longTaskHolds ?? pageLongTaskHolds).hold();
  }

  /**
   * Copies unsaved changes at once (the page ran into a drawing error): resolves once the copy is
   * written or has failed; with nothing unsaved there is nothing to copy.
   */
  copyNow(): Promise<void> {
    const s = this.deps.store.current;
    if (!s.ready || !hasUnsavedChanges(s)) return Promise.resolve();
    clearTimeout(this.recoveryTimer);
    this.recoveryTimerArmed = false;
    this.copyMayExist = true;
    return this.writeRecoveryCopy();
  }

  private writeRecoveryCopy(): Promise<void> {
    this.copiesInFlight++;
    this.releaseLongTasks ??= (this.deps.longTaskHolds ?? pageLongTaskHolds).hold();
    return this.copies.write().finally(() => {
      this.copiesInFlight--;
      this.letLongTasksRun();
    });
  }

  private disarmRecoveryCopy(): void {
    clearTimeout(this.recoveryTimer);
    this.recoveryTimerArmed = false;
    this.letLongTasksRun();
  }

  /** Releases the page's long tasks once no copy is due nor being written. */
  private letLongTasksRun(): void {
    if (this.recoveryTimerArmed || this.copiesInFlight > 0) return;
    this.releaseLongTasks?.();
    this.releaseLongTasks = null;
  }

  /**
   * The copy of the text as it is when its write starts, with typing held for the editor added at the
   * cursor; none once nothing is left unsaved.
   */
  private takeCopy(): Recovery | null {
    const state = this.deps.store.current;
    const { file, ready } = state;
    if (!ready || !hasUnsavedChanges(state)) return null;
    this.uncopiedSince = null;
    return {
      contents: this.deps.onDisk(textWithHeldTyping(state)),
      path: file?.path ?? null,
      name: file?.name ?? null,
      baseModifiedMs: file?.modifiedMs ?? null,
      savedAtMs: Date.now(),
      // The whole stamp of the file the copy is based on: recovering puts it back, so the next save
      // still tells a file another program changed since (by size and content, not the time alone).
      ...(file?.size != null && { baseSize: file.size }),
      ...(file?.sha256 != null && { baseSha256: file.sha256 }),
    };
  }

  private recordLastScript(): void {
    const path = this.deps.store.current.file?.path ?? null;
    const first = !this.lastScriptRecorded;
    this.lastScriptRecorded = true;
    // A start without a script must not erase the record of the last one.
    if (first && path === null) return;
    this.deps.commands.setLastScript(path).catch(() => undefined);
  }
}
