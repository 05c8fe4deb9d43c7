import { sendClosedFileChange, type ClosedFileChange } from "./closedFileSend";
import type { DocumentView } from "./syncHost";
import type { FileLink, SyncAccount, SyncClient } from "./syncTypes";
import type { ClearTimer, SetTimer, TimerHandle } from "./pageTimers";
import type { UnsentSaves } from "./unsentSaves";

/** What the unsent-save sending reads and does in the sync it belongs to (the engine provides it). */
export interface UnsentContext {
  readonly client: SyncClient;
  readonly unsentSaves: UnsentSaves;
  readonly closedUnsent: Set<string>;
  readonly generation: number;
  readonly path: string | null;
  readonly link: FileLink | null;
  readonly account: SyncAccount | null;
  readonly lastSaved: { path: string; text: string } | null;
  readonly inStepText: string | null;
  readonly stop: string | null;
  readonly status: { readonly state: string };
  readonly notice: { readonly message: string } | null;
  /** The queue's tail: resolves once every step queued so far has run. */
  readonly chain: Promise<void>;
  readonly setTimer: SetTimer;
  readonly clearTimer: ClearTimer;
  keptBase: { path: string; draftId: string; text: string } | null;
  leftOverSent: boolean;
  hash(text: string): Promise<string>;
  alive(g: number): boolean;
  usable(): boolean;
  here(): DocumentView | null;
  enqueue(step: () => Promise<void>): Promise<void>;
  run(g: number, manual: boolean): Promise<void>;
  cancelTimers(): void;
  say(kind: "info", message: string): void;
  dismissNotice(): void;
}

/** The longest a quit waits for the last save to go up before it says the save goes up at the next start. */
export const QUIT_SEND_BOUND_MS = 4_000;
export const SENDING_BEFORE_QUIT = "Sending your last save to QuillFrame before closing\u2026";

/**
 * The engine's part in saves that have not reached the service when their script closes: taken from the
 * last saved text as the file closes, kept in the unsent-save record before they are sent on the queue,
 * sent at the next start when an earlier run left them, and handed back to the open file's own sync
 * (with the agreed text they carried) when that script opens again.
 */

/** The open file's saved change that the service does not hold yet, as the file closes; else null. */
export function closedChange(engine: UnsentContext): ClosedFileChange | null {
  const link = engine.link;
  const saved = engine.lastSaved;
  if (!link || !saved || saved.path !== engine.path || saved.text === engine.inStepText) return null;
  if (!engine.usable() || engine.stop !== null || engine.status.state === "conflict" || link.syncedHash === "") return null;
  const change: ClosedFileChange = { path: saved.path, draftId: link.draftId, userId: link.userId, text: saved.text };
  const keptBase = engine.keptBase;
  const base = engine.inStepText ?? (keptBase?.path === saved.path && keptBase.draftId === link.draftId ? keptBase.text : null);
  if (base !== null) change.base = base;
  return change;
}

/** Sends a closed file's change on the queue, ahead of the next file's start; it outlives the generation. */
export function sendClosed(engine: UnsentContext, change: ClosedFileChange): void {
  engine.closedUnsent.add(change.path);
  // Kept before it is sent: should the program end first, the next start sends it.
  engine.unsentSaves.put(change);
  void engine.enqueue(() => sendKept(engine, change));
}

async function sendKept(engine: UnsentContext, change: ClosedFileChange): Promise<void> {
  // The script is open again: its own sync sends what it holds.
  if (change.path === engine.path && engine.link !== null) return;
  const outcome = await sendClosedFileChange(engine.client, engine.hash, change, () => engine.account?.userId ?? null);
  if (outcome === "unsent") return;
  engine.closedUnsent.delete(change.path);
  // The service has this save; the record stays for the agreed text the file's next open needs.
  if (outcome === "held") return;
  if (change.path !== engine.path) engine.unsentSaves.remove(change.path);
}

/** The saves of closed scripts that an earlier run could not send go up now, whichever script is open. */
export function sendLeftOver(engine: UnsentContext): void {
  if (engine.leftOverSent || engine.account === null) return;
  engine.leftOverSent = true;
  for (const change of engine.unsentSaves.all()) {
    if (change.path === engine.path || change.userId !== engine.account.userId) continue;
    engine.closedUnsent.add(change.path);
    void engine.enqueue(() => sendKept(engine, change));
  }
}

/**
 * The script at `path` opened with `link`: its own runs send its saved text from now on, so a save kept
 * for it is forgotten, and the text it last agreed on stays known.
 */
export function takeBackKept(engine: UnsentContext, path: string, link: FileLink | null): void {
  const kept = engine.unsentSaves.all().find((change) => change.path === path);
  engine.keptBase = kept?.base !== undefined && link !== null && kept.draftId === link.draftId ? { path, draftId: kept.draftId, text: kept.base } : null;
  engine.closedUnsent.delete(path);
  engine.unsentSaves.remove(path);
}

/** The open file is linked and in sync's hands, and its saved text is not the one the service holds. */
async function unsentHere(engine: UnsentContext): Promise<boolean> {
  const link = engine.link;
  const doc = engine.here();
  if (!link || !doc || !engine.usable() || engine.stop !== null || engine.status.state === "conflict" || link.syncedHash === "") return false;
  if (doc.savedText === engine.inStepText) return false;
  return (await engine.hash(doc.savedText)) !== engine.link?.syncedHash;
}

/**
 * The program is about to close: the open file's saved text goes up at once if the service does not
 * hold it, and closed files' changes still on the queue get their turn, all within `boundMs`. Answers
 * the paths whose saved change has still not reached the service (each goes up at its next open).
 */
export async function sendBeforeQuit(engine: UnsentContext, boundMs: number): Promise<string[]> {
  const g = engine.generation;
  const pending = await unsentHere(engine);
  if (pending) {
    engine.cancelTimers();
    engine.say("info", SENDING_BEFORE_QUIT);
    void engine.enqueue(() => engine.run(g, false));
  }
  if (pending || engine.closedUnsent.size > 0) {
    let handle: TimerHandle | null = null;
    const bound = new Promise<void>((resolve) => {
      handle = engine.setTimer(resolve, boundMs);
    });
    await Promise.race([engine.chain, bound]);
    if (handle !== null) engine.clearTimer(handle);
    if (pending && engine.notice?.message === SENDING_BEFORE_QUIT) engine.dismissNotice();
  }
  const unsent = [...engine.closedUnsent];
  if (engine.path !== null && !unsent.includes(engine.path) && engine.alive(g) && (await unsentHere(engine))) {
    unsent.push(engine.path);
    // Whichever script the next start opens, this save goes up then.
    const change = closedChange(engine);
    if (change) engine.unsentSaves.put(change);
  }
  return unsent;
}
