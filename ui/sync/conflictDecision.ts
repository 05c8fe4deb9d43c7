import { changesHeld } from "./heldChanges";
import type { DocumentView } from "./syncHost";
import type { Draft, FileLink } from "./syncTypes";

/** What the decision reads and does in the sync it decides for (the engine provides it). */
export interface DecisionContext {
  /** The text the open file and its draft last agreed on in this run, if known. */
  readonly inStepText: string | null;
  /** The agreed text a save kept from an earlier run carried, for the file and draft it names. */
  readonly keptBase: { path: string; draftId: string; text: string } | null;
  needsPull: boolean;
  hash(text: string): Promise<string>;
  /** The sync of generation `g` is still the current one. */
  alive(g: number): boolean;
  /** The file's `text` (hash `hash`) is agreed on as the draft's. */
  adopt(g: number, path: string, draft: Draft, hash: string, text: string): Promise<void>;
  markInStep(text: string): void;
  setConflict(draft: Draft): void;
  queueAuto(): void;
}

/**
 * Whether a draft that moved on while this computer changed its text is taken without a question or
 * asked about. It is taken only where nothing changed here since the last agreement, or the draft's text
 * holds every change made here (this computer's save was stored after all and edited on elsewhere);
 * every other case asks the conflict question, so nothing of the writer's is replaced unseen.
 */

/**
 * The text the file and the draft last agreed on, when this run knows it: the one it agreed on itself,
 * or the one a save kept from an earlier run carried. Only a text whose hash the link holds counts.
 */
export async function agreedText(engine: DecisionContext, path: string, link: FileLink): Promise<string | null> {
  if (link.syncedHash === "") return null;
  const keptBase = engine.keptBase;
  const kept = keptBase?.path === path && keptBase.draftId === link.draftId ? keptBase.text : null;
  for (const text of [engine.inStepText, kept]) {
    if (text !== null && (await engine.hash(text)) === link.syncedHash) return text;
  }
  return null;
}

/**
 * True when the draft's text `theirs` already holds every change `mine` made since the last agreement:
 * taking it loses nothing of this computer's, so no question is asked. Unknown agreement: false.
 */
export async function holdsOwnChanges(engine: DecisionContext, g: number, path: string, link: FileLink, mine: string, theirs: string): Promise<boolean> {
  const base = await agreedText(engine, path, link);
  return engine.alive(g) && base !== null && changesHeld(base, mine, theirs) === "held";
}

/**
 * A pull found the draft's text (hash `draftHash`) unlike the editor's `text` (hash `textHash`), and the
 * draft moved on from the last agreement. True when the draft's text
 * is to come down; false when this decided otherwise (the file already held the draft's text, or the
 * conflict question is asked) or the generation moved.
 */
export async function mayTakeDraft(
  engine: DecisionContext,
  g: number,
  path: string,
  link: FileLink,
  doc: DocumentView,
  text: string,
  textHash: string,
  draft: Draft,
  draftHash: string,
): Promise<boolean> {
  // Nothing changed here since the last agreement: the draft's text comes down.
  if (link.syncedHash !== "" && textHash === link.syncedHash && doc.savedText === text) return true;
  // The file already holds the draft's text (the link missed that): two equal texts are no conflict,
  // and what the editor holds beyond it is this computer's next change.
  const saved = doc.savedText;
  if (saved !== text && (await engine.hash(saved)) === draftHash) {
    if (!engine.alive(g)) return false;
    await engine.adopt(g, path, draft, draftHash, saved);
    if (engine.alive(g)) engine.markInStep(saved);
    return false;
  }
  if (!engine.alive(g)) return false;
  if (doc.savedText !== text || !(await holdsOwnChanges(engine, g, path, link, text, draft.fountainSource))) {
    if (engine.alive(g)) engine.setConflict(draft);
    return false;
  }
  return engine.alive(g);
}

/**
 * A push of `text` was refused because the draft moved on to `draft`: when the draft's text holds every
 * change made here, the next run takes it; else the conflict question is asked.
 */
export async function answerRefusedPush(engine: DecisionContext, g: number, path: string, link: FileLink, text: string, draft: Draft): Promise<void> {
  if (await holdsOwnChanges(engine, g, path, link, text, draft.fountainSource)) {
    // The next run finds the draft moved on and takes its text, which holds this one's changes.
    if (engine.alive(g)) engine.needsPull = true;
    if (engine.alive(g)) engine.queueAuto();
    return;
  }
  if (engine.alive(g)) engine.setConflict(draft);
}
