import type { DocumentError } from "./sessionTypes";
import type { LaunchNotice } from "../sync/syncHost";
import type { RecentFile, SavedFile } from "../desktop/fileTypes";
import type { SaveState } from "./saveState";

export interface SessionState {
  documentValue: string;
  cursorPosition: number;
  savedValue: string;
  isDirty: boolean;
  /**
   * What the writer typed while the script waited read-only and that is not in the editor yet (held
   * during the wait, or kept in a notice after it). It is typing like any other: unsaved until it is
   * in a saved text, and copied for recovery.
   */
  heldTyping: string;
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
  /**
   * The text was recovered after a crash into its file: the file keeps what it holds until the writer
   * saves (autosave waits), so the writer sees the recovered text before it replaces anything.
   */
  recoveredHold: boolean;
  settledCount: number;
  /**
   * Grows by one each time documentValue becomes a different text. Whoever needs to know whether the text changed
   * compares this number instead of the texts.
   */
  textGeneration: number;
  /** When documentValue last became a different text (the page's clock, in ms). */
  textChangedAt: number;
  /**
   * When the change that made documentValue was made (Date.now's clock): the editor's own time for it,
   * which on a long script can be well before the text reaches the session.
   */
  textTypedAt: number;
}

export const INITIAL_STATE: SessionState = {
  documentValue: "",
  cursorPosition: 0,
  savedValue: "",
  isDirty: false,
  heldTyping: "",
  file: null,
  saveState: { kind: "idle" },
  lastError: null,
  recent: [],
  draftName: null,
  loadRevision: 0,
  launch: null,
  ready: false,
  changedOnDiskHold: false,
  recoveredHold: false,
  settledCount: 0,
  textGeneration: 0,
  textChangedAt: 0,
  textTypedAt: 0,
};

/**
 * Exact text equality, cheap in the common cases: texts of different lengths (almost every
 * keystroke) are told apart without reading them; only texts of equal length are compared.
 */
export function sameText(a: string, b: string): boolean {
  return a.length === b.length && a === b;
}

/** Changes no save has taken yet: the text differs from the saved one, or typing is held for the editor. */
export function hasUnsavedChanges(state: Pick<SessionState, "isDirty" | "heldTyping">): boolean {
  return state.isDirty || state.heldTyping !== "";
}

/**
 * The text as it would be with the held typing added where it goes (at the cursor): what a recovery
 * copy keeps, so that a crash during a wait loses no key.
 */
export function textWithHeldTyping(state: Pick<SessionState, "documentValue" | "cursorPosition" | "heldTyping">): string {
  const { documentValue: text, heldTyping: held } = state;
  if (held === "") return text;
  const at = Math.min(Math.max(state.cursorPosition, 0), text.length);
  return text.slice(0, at) + held + text.slice(at);
}

export type StateChange = (prev: SessionState, next: SessionState) => void;

/**
 * The session's state as one immutable value with subscribers. Patches made inside `batch` reach the
 * subscribers as one change; `onChange` runs before the subscribers are told.
 */
export class SessionStore {
  private state: SessionState = INITIAL_STATE;
  private readonly listeners = new Set<() => void>();
  private batchDepth = 0;
  private batchStart: SessionState | null = null;

  constructor(private readonly onChange: StateChange) {}

  get current(): SessionState {
    return this.state;
  }

  getSnapshot = (): SessionState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  update(patch: Partial<SessionState>): void {
    const prev = this.state;
    const next = { ...prev, ...patch };
    // A cursor move hands back the very same text: no new generation, no timer restarted.
    const newText = patch.documentValue !== undefined && !sameText(patch.documentValue, prev.documentValue);
    if (newText) {
      next.textGeneration = prev.textGeneration + 1;
      const now = Date.now();
      const ago = patch.textTypedAt === undefined ? 0 : Math.max(now - patch.textTypedAt, 0);
      next.textTypedAt = now - ago;
      next.textChangedAt = performance.now() - ago;
    } else {
      next.textTypedAt = prev.textTypedAt;
    }
    // The flag only needs deciding again when one of its two texts was replaced.
    if (newText || "savedValue" in patch) next.isDirty = !sameText(next.documentValue, next.savedValue);
    this.state = next;
    if (this.batchDepth > 0) return;
    this.emit(prev);
  }

  batch(work: () => void): void {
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
    this.onChange(prev, this.state);
    for (const listener of this.listeners) listener();
  }
}
