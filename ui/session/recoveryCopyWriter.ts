import type { Recovery } from "../desktop/fileTypes";
import type { CopyBase, FileCommands } from "./fileCommands";

export interface CopyWriterDeps {
  commands: Pick<FileCommands, "writeRecovery" | "clearRecovery">;
  /** This window's own id: the copy of its new script is kept apart from every other window's. */
  untitledId: string;
  /** The copy to write, taken when its write starts; null when there is nothing to copy any more. */
  take(): Recovery | null;
  written(): void;
  failed(reason: unknown): void;
}

/** A window id for the copies of its new script: letters, digits and '-', unique enough between windows. */
export function newWindowId(): string {
  const bytes = new Uint8Array(12);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/**
 * Writes this window's recovery copies one at a time. A copy asked for while one is being written is
 * written once that one has ended, with the text as it is then: a write is never started over nor
 * overtaken (a later key cannot leave an older text on disk), and asking many times while one is
 * written writes once more, not once per ask. Removing waits for the write before it.
 *
 * It keeps the ids of the copies this window may have on disk (its own and one it recovered), and
 * removes only those: another window's or program's copies are never touched.
 */
export class RecoveryCopyWriter {
  private tail: Promise<void> = Promise.resolve();
  private queued: Promise<void> | null = null;
  private readonly ours = new Set<string>();
  /**
   * The text the native side keeps for the copy of the script at `path` (null: this window's new script):
   * the last copy it wrote, or the script as it was opened. The next copy goes as the change from it.
   */
  private base: (CopyBase & { path: string | null }) | null = null;

  constructor(private readonly deps: CopyWriterDeps) {}

  /** A copy recovered into this window is its own from now on: the next copy replaces it, a save removes it. */
  adopt(copyId: string): void {
    this.ours.add(copyId);
  }

  /** The native side keeps `contents` for the copy of the script at `path` under `version` (none: no base). */
  noteBase(path: string | null, contents: string, version: number | undefined): void {
    this.base = version === undefined ? null : { path, contents, version };
  }

  write(): Promise<void> {
    if (this.queued) return this.queued;
    const run = this.tail.then(async () => {
      this.queued = null;
      await this.writeOnce();
    });
    this.queued = run;
    this.tail = run;
    return run;
  }

  /** Removes this window's copies, once the write in progress (if any) has ended. */
  clear(): Promise<void> {
    const run = this.tail.then(async () => {
      const ids = [...this.ours];
      this.ours.clear();
      for (const id of ids) await this.deps.commands.clearRecovery(id).catch(() => undefined);
    });
    this.tail = run;
    return run;
  }

  private async writeOnce(): Promise<void> {
    const record = this.deps.take();
    if (!record) return;
    const base = this.base?.path === record.path ? this.base : null;
    let id: string;
    try {
      const written = await this.deps.commands.writeRecovery(record, this.deps.untitledId, base);
      id = written.copyId;
      // A failed write leaves the native side's base as it was, so the one kept here still matches it.
      this.noteBase(record.path, record.contents, written.version);
    } catch (error) {
      this.deps.failed(error);
      return;
    }
    // The copies this window had under another id (its new script's before the first save, a copy it
    // recovered) hold an older text of the same script: the copy just written takes their place.
    for (const other of [...this.ours]) {
      if (other === id) continue;
      this.ours.delete(other);
      await this.deps.commands.clearRecovery(other).catch(() => undefined);
    }
    this.ours.add(id);
    this.deps.written();
  }
}
