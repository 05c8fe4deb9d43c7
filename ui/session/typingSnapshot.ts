/**
 * The session's state as the page's components see it. A keystroke changes the text and the cursor
 * only; the page around the editor (the side lists, the status bar's counts, the parse) follows it
 * once the editor's own update is on screen, so that nothing but the editor works before the frame
 * that shows the key. Every other change (the text becoming unsaved, a save, a new file, an error)
 * shows at once and takes the typing still waiting along with it.
 */
import { whenIdle } from "../scheduling/idleTime";
import type { SessionState } from "./sessionStore";

/** The fields a keystroke changes; a change of these alone waits for the frame. */
const TYPING_FIELDS = new Set<keyof SessionState>(["documentValue", "cursorPosition", "textGeneration", "textChangedAt", "textTypedAt"]);

/** Without a frame (a hidden page) the typing shows after this long at the latest. */
export const TYPING_SHOWN_WITHIN_MS = 100;

interface Source {
  getSnapshot(): SessionState;
  subscribe(listener: () => void): () => void;
}

/** True when `next` differs from `shown` in the typing fields alone. */
export function onlyTyping(shown: SessionState, next: SessionState): boolean {
  for (const key of Object.keys(next) as (keyof SessionState)[]) {
    if (shown[key] !== next[key] && !TYPING_FIELDS.has(key)) return false;
  }
  return true;
}

/**
 * A store for `useSyncExternalStore` over the session's: its snapshot lags the session's by the
 * typing not yet shown.
 */
export class TypingSnapshot {
  private shown: SessionState;
  private readonly listeners = new Set<() => void>();
  private detach: (() => void) | null = null;
  private cancelPending: (() => void) | null = null;

  constructor(private readonly source: Source) {
    this.shown = source.getSnapshot();
  }

  getSnapshot = (): SessionState => this.shown;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    this.detach ??= this.source.subscribe(this.onChange);
    // A change made while nobody listened shows with the first listener.
    if (this.shown !== this.source.getSnapshot()) this.show();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size > 0) return;
      this.detach?.();
      this.detach = null;
      this.cancelPending?.();
      this.cancelPending = null;
    };
  };

  private readonly onChange = (): void => {
    const next = this.source.getSnapshot();
    if (next === this.shown) return;
    if (!onlyTyping(this.shown, next)) {
      this.show();
      return;
    }
    this.cancelPending ??= whenIdle(() => {
      this.cancelPending = null;
      this.show();
    }, TYPING_SHOWN_WITHIN_MS);
  };

  private show(): void {
    this.cancelPending?.();
    this.cancelPending = null;
    const next = this.source.getSnapshot();
    if (next === this.shown) return;
    this.shown = next;
    for (const listener of [...this.listeners]) listener();
  }
}
