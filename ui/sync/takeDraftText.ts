import type { SyncHost } from "./syncHost";
import type { Draft } from "./syncTypes";

/** What taking a draft's text reads and does in the sync it runs in (the engine provides it). */
export interface PullContext {
  readonly host: Pick<SyncHost, "applyRemote">;
  readonly presence: { reevaluate(): void };
  /** How many texts from the website are on their way into the file. */
  following: number;
  alive(g: number): boolean;
  setConflict(draft: Draft): void;
  forgetSent(): void;
  markPulled(text: string): void;
  setUnsavedRemote(): void;
  /** Agrees on the text the file now holds as the draft's; answers that text. */
  adoptApplied(g: number, path: string, draft: Draft, draftHash: string): Promise<string>;
  markInStep(text: string): void;
}

/**
 * The draft's text comes down into the open file in place of `text` (the editor's text the decision was
 * made on): applied and saved by the host, then agreed on. When the editor changed meanwhile the writer
 * is asked instead; when the file could not be written, that is said as a sync problem.
 */
export async function takeDraftText(engine: PullContext, g: number, path: string, draft: Draft, text: string, draftHash: string): Promise<void> {
  engine.following += 1;
  try {
    const result = await engine.host.applyRemote(path, draft.fountainSource, text);
    if (result === "gone" || !engine.alive(g)) return;
    if (result === "changed") {
      engine.setConflict(draft);
    } else if (result === "unsaved") {
      engine.forgetSent();
      engine.markPulled(draft.fountainSource);
      engine.setUnsavedRemote();
    } else {
      engine.forgetSent();
      const held = await engine.adoptApplied(g, path, draft, draftHash);
      if (engine.alive(g)) {
        engine.markPulled(held);
        engine.markInStep(held);
      }
    }
  } finally {
    engine.following -= 1;
    engine.presence.reevaluate();
  }
}
