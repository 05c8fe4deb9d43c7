import type { DocumentView, SyncHost } from "./syncHost";
import { memoryUnsentSaves, type UnsentSaves } from "./unsentSaves";
import { contentHash } from "./contentHash";
import { answerRefusedPush, mayTakeDraft, type DecisionContext } from "./conflictDecision";
import { takeDraftText, type PullContext } from "./takeDraftText";
import { closedChange, QUIT_SEND_BOUND_MS, sendBeforeQuit, sendClosed, sendLeftOver, takeBackKept, type UnsentContext } from "./unsentSaveSending";
import { EditingPresence, type PresenceView } from "./editingPresence";
import { pageClearTimer, pageSetTimer, type ClearTimer, type SetTimer, type TimerHandle } from "./pageTimers";
import { referenceOf, syncErrorText, toSyncError } from "./syncErrors";
import type { Draft, FileLink, PushOutcome, SyncAccount, SyncClient, SyncCopies, SyncError } from "./syncTypes";

export type SyncStatus =
  | { state: "unlinked" }
  | { state: "pending"; draftTitle: string }
  | { state: "syncing"; draftTitle: string }
  | { state: "synced"; draftTitle: string; at: string }
  | { state: "conflict"; draftTitle: string; theirs: Draft }
  | { state: "offline"; draftTitle: string }
  | { state: "notConnected"; draftTitle: string }
  | { state: "updateRequired"; draftTitle: string; minVersion: string }
  | { state: "error"; draftTitle: string; message: string; reference: string | null };

export interface SyncNotice {
  id: number;
  kind: "error" | "info";
  message: string;
}

export interface SyncSnapshot {
  status: SyncStatus;
  link: FileLink | null;
  foreign: boolean;
  missing: boolean;
  working: boolean;
  notice: SyncNotice | null;
  syncedAt: string | null;
  pulledAt: string | null;
  others: PresenceView["others"];
  editingElsewhere: PresenceView["editingElsewhere"];
  takeOverFailed: boolean;
  takingOver: boolean;
  failure: SyncError | null;
  /** The window is back in front and the draft's state is still being asked: the editor takes no typing. */
  checking: boolean;
}

export type StopReason = "notConnected" | "updateRequired" | "missing";
type QuietReason = "focus" | "timer" | "retry" | "moved";

export interface DraftSyncOptions {
  client: SyncClient;
  host: SyncHost;
  copies: SyncCopies;
  onNotConnected?: () => void;
  /** Saves of closed scripts not sent yet, kept for the next start (in memory when not given). */
  unsentSaves?: UnsentSaves;
  hash?: (text: string) => Promise<string>;
  now?: () => Date;
  setTimer?: SetTimer;
  clearTimer?: ClearTimer;
}

export const PUSH_DELAY_MS = 3_000;
export const RETRY_STEPS_MS = [5_000, 15_000, 60_000, 300_000];
export const QUIET_INTERVAL_MS = 60_000;
export const QUIET_GAP_MS = 15_000;
/**
 * The longest the editor waits, read-only, for the draft's state when the window comes back to the front.
 * A hang guard: the service answers far sooner, and a failure ends the wait at once.
 */
export const FRONT_CHECK_BOUND_MS = 8_000;
export { QUIT_SEND_BOUND_MS, SENDING_BEFORE_QUIT } from "./unsentSaveSending";

const FAILURE_STATES = new Set(["error", "offline", "notConnected", "updateRequired"]);
/** How many of this computer's own pushed texts are remembered (hashes only). */
const SENT_KEPT = 64;

/** The words for a pull or a choice whose text reached the editor but not the file. */
export const UNSAVED_REMOTE =
  "The website's text is in the editor, but it could not be saved to the file. Save to write it there; syncing goes on after that.";

/** The words for a record of links that could not be read and was set aside. */
export function keptAsideText(path: string): string {
  return `The record of which scripts sync with QuillFrame could not be read, so scripts on this computer stopped syncing. It was kept as \u201c${path}\u201d. To sync a script again, open it and put it on QuillFrame, matching it to its draft.`;
}
const LOUD_WHEN_QUIET = new Set(["offline", "notConnected", "updateRequired", "missing"]);

/**
 * Keeps the one open script in step with the draft its file is linked to. Every step that talks to
 * the native core or the document runs on one queue; a generation number makes a step that outlived
 * its document or account do nothing. Components read it as an external store.
 */
export class DraftSyncEngine implements DecisionContext, PullContext, UnsentContext {
  readonly client: SyncClient;
  readonly host: SyncHost;
  readonly copies: SyncCopies;
  readonly onNotConnected: () => void;
  readonly unsentSaves: UnsentSaves;
  readonly hash: (text: string) => Promise<string>;
  readonly now: () => Date;
  readonly setTimer: SetTimer;
  readonly clearTimer: ClearTimer;

  generation = 0;
  path: string | null = null;
  revision = 0;
  account: SyncAccount | null = null;
  link: FileLink | null = null;
  status: SyncStatus = { state: "unlinked" };
  stop: StopReason | null = null;
  failure: SyncError | null = null;
  needsPull = true;
  working = 0;
  notice: SyncNotice | null = null;
  noticeCount = 0;
  offlineStep = 0;
  inStepText: string | null = null;
  chain: Promise<void> = Promise.resolve();
  autoQueued = false;
  pushTimer: TimerHandle | null = null;
  retryTimer: TimerHandle | null = null;
  quietTimer: TimerHandle | null = null;
  quietRetryTimer: TimerHandle | null = null;
  quietQueued = false;
  askedAt = -Infinity;
  syncedAt: string | null = null;
  pulledAt: string | null = null;
  pulledText: string | null = null;
  visible = false;
  focused = false;
  /** See `SyncSnapshot.checking`; `checkToken` tells the latest hold from those it replaced. */
  checking = false;
  checkToken = 0;
  following = 0;
  /**
   * Hashes of the texts one file of this computer sent to one draft (`sentFor` names both) since the
   * file last took a text from elsewhere. The draft holding one of them holds that file's own earlier
   * text, not a change made elsewhere, even when the file's link could not record that push. Another
   * file linked to the same draft never counts a text as its own: its older text would go up over it.
   */
  sentFor: { path: string; draftId: string } | null = null;
  sent = new Set<string>();
  /**
   * The writer's answer to a conflict in favour of this computer's text, until that text is on the
   * service: the file, the draft and the draft's version the answer was about, and the text's hash. A
   * sync that finds the draft still at that version sends the text again instead of asking again.
   */
  answered: { path: string; draftId: string; updatedAt: string; hash: string } | null = null;
  /** `link` was moved on from what the link store holds, and still has to be written. */
  linkUnwritten = false;
  /**
   * The open file's saved text as last seen. The document is gone by the time the engine hears of
   * another file, so a saved change the sync had not sent yet is taken from here when the file closes.
   */
  lastSaved: { path: string; text: string } | null = null;
  /**
   * The agreed text a save kept from an earlier run carried for the open file: with the link's hash it
   * tells a draft that already holds that save from one that never got it.
   */
  keptBase: { path: string; draftId: string; text: string } | null = null;
  /** Closed files whose last saved change has not reached the service (it goes up at their next open). */
  readonly closedUnsent = new Set<string>();
  /** The saves a run before this one left unsent were handed to the queue (once, with the first account). */
  leftOverSent = false;
  readonly presence: EditingPresence;

  private readonly listeners = new Set<() => void>();
  private snapshot: SyncSnapshot;

  constructor(options: DraftSyncOptions) {
    this.client = options.client;
    this.host = options.host;
    this.copies = options.copies;
    this.onNotConnected = options.onNotConnected ?? (() => undefined);
    this.unsentSaves = options.unsentSaves ?? memoryUnsentSaves();
    this.hash = options.hash ?? contentHash;
    this.now = options.now ?? (() => new Date());
    this.setTimer = options.setTimer ?? pageSetTimer;
    this.clearTimer = options.clearTimer ?? pageClearTimer;
    this.presence = new EditingPresence({
      client: this.client,
      now: this.now,
      setTimer: this.setTimer,
      clearTimer: this.clearTimer,
      visible: () => this.visible,
      focused: () => this.focused,
      target: () => {
        const link = this.link;
        return link && this.usable() && this.stop === null && this.here()
          ? { draftId: link.draftId, generation: this.generation, baseUpdatedAt: link.baseUpdatedAt }
          : null;
      },
      online: () => this.usable() && this.stop === null && (this.status.state === "synced" || this.status.state === "syncing"),
      dirty: () => {
        const doc = this.here();
        return doc === null || doc.text !== doc.savedText;
      },
      following: () => this.following > 0,
      unsent: () => this.hasUnsent(),
      moved: () => this.check("moved"),
      flush: () => this.flush(),
      catchUp: (updatedAt) => this.catchUp(updatedAt),
      failed: (generation, error) => this.fail(generation, error, true),
      changed: () => this.emit(),
    });
    this.snapshot = this.build();
  }

  // ----- external store

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): SyncSnapshot => this.snapshot;

  idle(): Promise<void> {
    return this.chain;
  }

  private build(): SyncSnapshot {
    const view = this.presence.getView();
    return {
      status: this.status,
      link: this.link,
      foreign: this.link !== null && this.account !== null && this.link.userId !== this.account.userId,
      missing: this.stop === "missing",
      working: this.working > 0,
      notice: this.notice,
      syncedAt: this.syncedAt,
      pulledAt: this.pulledAt,
      others: view.others,
      editingElsewhere: view.editingElsewhere,
      takeOverFailed: view.takeOverFailed,
      takingOver: view.takingOver,
      failure: this.failure,
      checking: this.checking,
    };
  }

  emit(): void {
    this.snapshot = this.build();
    for (const listener of [...this.listeners]) listener();
    this.presence.poke();
  }

  setStatus(status: SyncStatus): void {
    this.status = status;
    if (!FAILURE_STATES.has(status.state)) this.failure = null;
    this.emit();
  }

  say(kind: SyncNotice["kind"], message: string): void {
    this.noticeCount += 1;
    this.notice = { id: this.noticeCount, kind, message };
    this.emit();
  }

  // ----- shorthands

  alive(generation: number): boolean {
    return generation === this.generation;
  }

  usable(): boolean {
    return this.link !== null && this.account !== null && this.link.userId === this.account.userId;
  }

  unresolved(): boolean {
    return this.link !== null && this.link.syncedHash === "";
  }

  here(path: string | null = this.path): DocumentView | null {
    if (path === null) return null;
    const doc = this.host.document();
    return doc.path === path ? doc : null;
  }

  dirty(): boolean {
    const doc = this.here();
    return doc !== null && doc.text !== doc.savedText;
  }

  title(): string {
    return this.link?.draftTitle ?? "";
  }

  // ----- queue

  enqueue(step: () => Promise<void>): Promise<void> {
    const next = this.chain.then(step).catch((error) => console.error("desktop: sync step failed", error));
    this.chain = next;
    return next;
  }

  /** A writer operation: `working` is raised while it waits and runs. */
  command<T>(step: () => Promise<T>, initial: T): Promise<T> {
    this.working += 1;
    this.emit();
    let answer = initial;
    return this.enqueue(async () => {
      answer = await step();
    }).then(() => {
      this.working -= 1;
      this.emit();
      return answer;
    });
  }

  // ----- inputs

  setDocument(path: string | null, revision = 0): void {
    if (path === this.path && revision === this.revision) return;
    const closed = path !== this.path ? closedChange(this) : null;
    this.path = path;
    this.revision = revision;
    if (closed) sendClosed(this, closed);
    this.restart();
  }

  private noteSaved(doc: DocumentView | null): void {
    if (doc?.path) this.lastSaved = { path: doc.path, text: doc.savedText };
  }

  restart(): void {
    this.generation += 1;
    this.endCheck();
    this.cancelTimers();
    this.link = null;
    this.stop = null;
    this.failure = null;
    this.needsPull = true;
    this.offlineStep = 0;
    this.notice = null;
    this.inStepText = null;
    this.keptBase = null;
    this.linkUnwritten = false;
    this.syncedAt = null;
    this.pulledAt = null;
    this.pulledText = null;
    this.setStatus({ state: "unlinked" });
    if (this.path !== null) this.queueStart();
  }

  setAccount(account: SyncAccount | null): void {
    const before = this.account?.userId ?? null;
    const after = account?.userId ?? null;
    this.account = account;
    if (before === after) return;
    this.generation += 1;
    this.cancelTimers();
    this.stop = null;
    this.failure = null;
    this.needsPull = true;
    this.offlineStep = 0;
    this.syncedAt = null;
    this.pulledAt = null;
    this.pulledText = null;
    this.refreshStatus();
    if (this.path !== null) this.queueStart();
    sendLeftOver(this);
  }

  saved(): void {
    const doc = this.here();
    this.noteSaved(doc);
    if (this.pulledAt !== null && doc && doc.savedText !== this.pulledText) this.clearPulled(true);
    this.presence.reevaluate();
    if (!this.usable() || this.stop !== null || this.status.state === "conflict") return;
    if (doc && doc.savedText !== this.inStepText && this.following === 0) {
      if (this.status.state === "synced") this.setStatus({ state: "pending", draftTitle: this.title() });
      this.startPushTimer();
    }
  }

  edited(): void {
    const doc = this.here();
    if (this.pulledAt !== null && doc && doc.text !== this.pulledText) this.clearPulled(true);
    this.presence.reevaluate();
  }

  setWindowVisible(visible: boolean): void {
    if (visible === this.visible) return;
    this.visible = visible;
    if (!visible) {
      this.cancel("quietTimer");
      this.presence.poke();
      return;
    }
    this.armQuiet();
    this.check("focus");
    this.presence.resume();
    this.presence.poke();
    this.holdUntilChecked(this.presence.inFlight);
  }

  windowFocused(): void {
    const back = !this.focused;
    this.focused = true;
    this.check("focus");
    const checkIn = this.presence.focus();
    if (back) this.holdUntilChecked(checkIn);
  }

  windowBlurred(): void {
    this.focused = false;
  }

  /**
   * The window is back in front: another computer may have changed the draft meanwhile, and a text typed
   * on the old one now would meet it as a conflict, or be replaced as it arrives. The editor stays
   * read-only until the check-in has answered and the pull it (or the focus) started has ended, or a
   * failure said nothing newer can be had; the hang guard ends it in any case.
   */
  private holdUntilChecked(checkIn: Promise<unknown> | null): void {
    if (!this.usable() || this.stop !== null || this.here() === null || this.status.state === "conflict") return;
    const token = ++this.checkToken;
    const g = this.generation;
    this.checking = true;
    this.emit();
    const guard = this.setTimer(() => this.endCheck(token), FRONT_CHECK_BOUND_MS);
    void (async () => {
      try {
        if (checkIn) await checkIn;
        // The answer may have queued a pull (the draft moved) and a look at whether to go read-only.
        await this.presence.settled();
        if (this.alive(g)) await this.idle();
        await this.presence.settled();
      } finally {
        this.clearTimer(guard);
        this.endCheck(token);
      }
    })();
  }

  private endCheck(token = this.checkToken): void {
    if (token !== this.checkToken || !this.checking) return;
    this.checking = false;
    this.emit();
  }

  syncNow(): Promise<void> {
    if (!this.usable()) return Promise.resolve();
    this.cancelTimers();
    this.stop = null;
    this.needsPull = true;
    const g = this.generation;
    return this.enqueue(() => this.run(g, true));
  }

  takeOver(): Promise<void> {
    return this.presence.takeOver();
  }

  leave(): void {
    this.presence.leaveNow(true);
  }

  dismissNotice(): void {
    if (this.notice === null) return;
    this.notice = null;
    this.emit();
  }

  dismissPulled(): void {
    if (this.pulledAt === null) return;
    this.clearPulled(true);
  }

  dispose(): void {
    this.endCheck();
    this.cancelTimers();
    this.cancel("quietTimer");
    this.visible = false;
    this.presence.dispose();
  }

  // ----- automatic sync

  private queueStart(): void {
    const g = this.generation;
    void this.enqueue(() => this.start(g));
  }

  private async start(g: number): Promise<void> {
    if (!this.alive(g) || this.path === null) return;
    let link: FileLink | null;
    try {
      link = await this.client.getLink(this.path);
    } catch (error) {
      if (this.alive(g)) this.say("error", syncErrorText(toSyncError(error)));
      return;
    }
    if (!this.alive(g)) return;
    this.link = link;
    takeBackKept(this, this.path, link);
    this.noteSaved(this.here());
    this.refreshStatus();
    await this.tellKeptAside(g);
    if (this.usable()) await this.run(g, false);
  }

  /** Once: the record of links was unreadable and set aside, so every script stopped syncing. */
  private async tellKeptAside(g: number): Promise<void> {
    try {
      const kept = await this.client.keptAside();
      if (kept && this.alive(g)) this.say("error", keptAsideText(kept.path));
    } catch {
      // Nothing to tell, or the core cannot say: syncing goes on as it is.
    }
  }

  refreshStatus(): void {
    if (this.link === null) this.setStatus({ state: "unlinked" });
    else if (!this.usable()) this.setStatus({ state: "notConnected", draftTitle: this.title() });
    else if (this.status.state === "notConnected" || this.status.state === "unlinked") this.setStatus({ state: "pending", draftTitle: this.title() });
    else this.emit();
  }

  queueAuto(): void {
    if (this.autoQueued) return;
    this.autoQueued = true;
    const g = this.generation;
    void this.enqueue(async () => {
      this.autoQueued = false;
      await this.run(g, false);
    });
  }

  async run(g: number, manual: boolean): Promise<void> {
    if (!this.alive(g) || !this.usable() || !this.here()) return;
    if (!manual && (this.stop !== null || this.status.state === "conflict")) return;
    try {
      if (manual) {
        this.clearPulled(true);
        if (this.dirty()) {
          await this.host.save();
          if (!this.alive(g)) return;
        }
      }
      if (manual || this.needsPull || this.unresolved()) await this.pull(g);
      else await this.push(g);
    } catch (error) {
      this.fail(g, toSyncError(error));
    }
  }

  async pull(g: number, quiet = false): Promise<void> {
    let link = this.link;
    const path = this.path;
    if (!link || path === null) return;
    if (!quiet) this.setStatus({ state: "syncing", draftTitle: this.title() });
    this.askedAt = this.now().getTime();
    const draft = await this.client.getDraft(link.draftId);
    if (!this.alive(g)) return;
    this.needsPull = false;
    this.offlineStep = 0;
    this.cancel("quietRetryTimer");
    if (draft.updatedAt !== link.baseUpdatedAt && link.syncedHash !== "") {
      const own = await this.ownText(path, link, draft);
      if (!this.alive(g)) return;
      if (own !== null) link = this.rebase(link, draft, own);
    }
    if (draft.updatedAt === link.baseUpdatedAt && link.syncedHash !== "") {
      await this.push(g);
      return;
    }
    if (await this.sendAnswered(g, path, link, draft)) return;
    const before = this.here(path);
    if (!before) return;
    const text = before.text;
    const [textHash, draftHash] = await Promise.all([this.hash(text), this.hash(draft.fountainSource)]);
    if (!this.alive(g)) return;
    const doc = this.here(path);
    if (!doc) return;
    if (textHash === draftHash) {
      if (doc.savedText !== text) {
        this.needsPull = true;
        this.setStatus({ state: "pending", draftTitle: this.title() });
        return;
      }
      await this.adopt(g, path, draft, textHash, text);
      if (this.alive(g)) this.markInStep(text);
      return;
    }
    if (!(await mayTakeDraft(this, g, path, link, doc, text, textHash, draft, draftHash))) return;
    await takeDraftText(this, g, path, draft, text, draftHash);
  }

  async push(g: number): Promise<void> {
    const path = this.path;
    for (;;) {
      const link = this.link;
      const doc = this.here(path);
      if (!link || !doc || path === null) return;
      this.noteSaved(doc);
      const text = doc.savedText;
      const hash = await this.hash(text);
      if (!this.alive(g) || !this.here(path)) return;
      if (hash === link.syncedHash) {
        if (this.linkUnwritten) {
          await this.client.setLink(path, link);
          if (!this.alive(g)) return;
          this.linkUnwritten = false;
        }
        this.inStepText = text;
        this.setSynced();
        return;
      }
      this.setStatus({ state: "syncing", draftTitle: this.title() });
      this.noteSent(path, link.draftId, hash);
      const outcome = await this.client.push({ id: link.draftId, fountainSource: text, baseUpdatedAt: link.baseUpdatedAt });
      this.offlineStep = 0;
      if (!(await this.settle(g, path, link, text, hash, outcome))) return;
    }
  }

  /**
   * The draft is still at the version the writer answered in favour of this file's text, and the file
   * still holds that text: it goes up again, the replaced text kept in the draft's history. True when
   * that was done (or the generation moved), false when the pull's own rules decide.
   */
  private async sendAnswered(g: number, path: string, link: FileLink, draft: Draft): Promise<boolean> {
    const answer = this.answered;
    if (!answer || answer.path !== path || answer.draftId !== link.draftId || answer.updatedAt !== draft.updatedAt) return false;
    const doc = this.here(path);
    if (!doc || doc.text !== doc.savedText) return false;
    const text = doc.savedText;
    const hash = await this.hash(text);
    if (!this.alive(g)) return true;
    if (hash !== answer.hash) return false;
    this.setStatus({ state: "syncing", draftTitle: this.title() });
    const outcome = await this.client.push({ id: link.draftId, fountainSource: text, baseUpdatedAt: draft.updatedAt, snapshotReplaced: true });
    this.offlineStep = 0;
    if (await this.settle(g, path, link, text, hash, outcome)) await this.push(g);
    return true;
  }

  /** Takes a push answer in; true when the caller may go on (the text is on the service). */
  async settle(g: number, path: string, link: FileLink, text: string, hash: string, outcome: PushOutcome): Promise<boolean> {
    if (outcome.state === "stored") {
      this.askedAt = this.now().getTime();
      if (this.answered?.path === path) this.answered = null;
      const next: FileLink = { ...link, draftTitle: outcome.draft.title, baseUpdatedAt: outcome.draft.updatedAt, syncedHash: hash };
      // The service holds this text now, whatever happened here meanwhile: the link must say so,
      // or the next pull would take the file's own push for a conflict.
      await this.client.setLink(path, next);
      // A save kept for the next start is older than this one now: sent later, it would go up over it.
      this.unsentSaves.remove(path);
      if (!this.alive(g)) return false;
      this.link = next;
      this.linkUnwritten = false;
      this.inStepText = text;
      this.emit();
      return true;
    }
    if (!this.alive(g)) return false;
    const theirs = await this.hash(outcome.draft.fountainSource);
    if (!this.alive(g)) return false;
    if (theirs === hash) {
      await this.adopt(g, path, outcome.draft, hash, text);
      return this.alive(g);
    }
    if (this.isSent(path, link.draftId, theirs) && this.link !== null) {
      // The draft holds a text this computer sent earlier (its link missed that push): go on from there.
      this.rebase(this.link, outcome.draft, theirs);
      return true;
    }
    await answerRefusedPush(this, g, path, link, text, outcome.draft);
    return false;
  }

  /** Remembers a text the file at `path` sent to the draft (by its hash). */
  noteSent(path: string, draftId: string, hash: string): void {
    if (this.sentFor?.path !== path || this.sentFor.draftId !== draftId) {
      this.sentFor = { path, draftId };
      this.sent = new Set();
    }
    this.sent.delete(hash);
    this.sent.add(hash);
    if (this.sent.size > SENT_KEPT) this.sent.delete(this.sent.values().next().value as string);
  }

  isSent(path: string, draftId: string, hash: string): boolean {
    return this.sentFor?.path === path && this.sentFor.draftId === draftId && this.sent.has(hash);
  }

  /** A text from elsewhere replaced this computer's: what it sent before is no longer its newest. */
  forgetSent(): void {
    this.sentFor = null;
    this.sent = new Set();
  }

  /** The hash of the draft's text when the file at `path` sent that text itself, else null. */
  private async ownText(path: string, link: FileLink, draft: Draft): Promise<string | null> {
    if (this.sentFor?.path !== path || this.sentFor.draftId !== link.draftId || this.sent.size === 0) return null;
    const hash = await this.hash(draft.fountainSource);
    return this.isSent(path, link.draftId, hash) ? hash : null;
  }

  /** The link as it would be had it recorded this computer's push of the draft's text. */
  private rebase(link: FileLink, draft: Draft | PushOutcome["draft"], hash: string): FileLink {
    const next: FileLink = { ...link, draftTitle: draft.title, baseUpdatedAt: draft.updatedAt, syncedHash: hash };
    this.link = next;
    this.linkUnwritten = true;
    return next;
  }

  /** The editor holds a text from the service that the file does not: said as a problem, never as "pending". */
  setUnsavedRemote(): void {
    this.needsPull = true;
    this.failure = { kind: "storage", message: UNSAVED_REMOTE };
    this.setStatus({ state: "error", draftTitle: this.title(), message: UNSAVED_REMOTE, reference: null });
  }

  /**
   * Agrees with a draft whose text the host has just applied and saved: on the text as the document now
   * holds it, which is the draft's text in the editor's own line breaks (a CRLF draft reads with LF).
   * Reading the file back gives that same text, so the next start sees no change. Answers that text.
   */
  async adoptApplied(g: number, path: string, draft: Draft, draftHash: string | null = null): Promise<string> {
    const held = this.here(path)?.savedText ?? draft.fountainSource;
    const hash = held === draft.fountainSource && draftHash !== null ? draftHash : await this.hash(held);
    if (this.alive(g)) await this.adopt(g, path, draft, hash, held);
    return held;
  }

  async adopt(g: number, path: string, draft: Draft | PushOutcome["draft"], hash: string, text: string): Promise<void> {
    const link = this.link;
    if (!link) return;
    const next: FileLink = { ...link, draftTitle: draft.title, baseUpdatedAt: draft.updatedAt, syncedHash: hash };
    await this.client.setLink(path, next);
    this.unsentSaves.remove(path);
    if (!this.alive(g)) return;
    this.link = next;
    this.linkUnwritten = false;
    this.inStepText = text;
    this.emit();
  }

  markInStep(text: string): void {
    const doc = this.here();
    if (!doc) return;
    if (doc.savedText === text) {
      this.setSynced();
    } else {
      this.setStatus({ state: "pending", draftTitle: this.title() });
      this.startPushTimer();
    }
  }

  setSynced(): void {
    const at = this.now().toISOString();
    this.syncedAt = at;
    this.setStatus({ state: "synced", draftTitle: this.title(), at });
  }

  setConflict(draft: Draft): void {
    this.pulledAt = null;
    this.pulledText = null;
    this.setStatus({ state: "conflict", draftTitle: this.title(), theirs: draft });
  }

  markPulled(text: string): void {
    this.pulledAt = this.now().toISOString();
    this.pulledText = text;
  }

  private clearPulled(publish: boolean): void {
    this.pulledAt = null;
    this.pulledText = null;
    if (publish) this.emit();
  }

  // ----- failures

  fail(g: number, error: SyncError, quiet = false): void {
    if (!this.alive(g) || this.link === null) return;
    this.needsPull = true;
    if (quiet && !LOUD_WHEN_QUIET.has(error.kind)) {
      let wait = this.nextRetryStep();
      if (error.kind === "throttled") wait = Math.max(wait, this.throttledWait(error));
      this.cancel("quietRetryTimer");
      this.quietRetryTimer = this.setTimer(() => {
        this.quietRetryTimer = null;
        this.check("retry");
      }, wait);
      return;
    }
    this.failure = error;
    const draftTitle = this.title();
    const errorStatus = (): SyncStatus => ({ state: "error", draftTitle, message: syncErrorText(error), reference: referenceOf(error) });
    switch (error.kind) {
      case "offline":
        this.setStatus({ state: "offline", draftTitle });
        this.startRetryTimer(this.nextRetryStep());
        break;
      case "notConnected":
        this.stop = "notConnected";
        this.cancelTimers();
        this.setStatus({ state: "notConnected", draftTitle });
        this.onNotConnected();
        break;
      case "updateRequired":
        this.stop = "updateRequired";
        this.cancelTimers();
        this.setStatus({ state: "updateRequired", draftTitle, minVersion: error.minVersion ?? "" });
        break;
      case "missing":
        this.stop = "missing";
        this.cancelTimers();
        this.setStatus(errorStatus());
        break;
      case "throttled":
        this.setStatus(errorStatus());
        this.startRetryTimer(this.throttledWait(error));
        break;
      default:
        this.setStatus(errorStatus());
    }
  }

  private throttledWait(error: SyncError): number {
    return Math.max(1, error.retryAfter ?? 0) * 1000;
  }

  private nextRetryStep(): number {
    const wait = RETRY_STEPS_MS[Math.min(this.offlineStep, RETRY_STEPS_MS.length - 1)];
    this.offlineStep += 1;
    return wait;
  }

  // ----- timers

  private cancel(name: "pushTimer" | "retryTimer" | "quietTimer" | "quietRetryTimer"): void {
    const handle = this[name];
    if (handle !== null) this.clearTimer(handle);
    this[name] = null;
  }

  cancelTimers(): void {
    this.cancel("pushTimer");
    this.cancel("retryTimer");
    this.cancel("quietRetryTimer");
  }

  startPushTimer(): void {
    this.cancel("pushTimer");
    this.pushTimer = this.setTimer(() => {
      this.pushTimer = null;
      this.queueAuto();
    }, PUSH_DELAY_MS);
  }

  private startRetryTimer(ms: number): void {
    this.cancel("retryTimer");
    this.retryTimer = this.setTimer(() => {
      this.retryTimer = null;
      this.queueAuto();
    }, ms);
  }

  private armQuiet(): void {
    this.cancel("quietTimer");
    this.quietTimer = this.setTimer(() => {
      this.quietTimer = null;
      if (!this.visible) return;
      this.armQuiet();
      this.check("timer");
    }, QUIET_INTERVAL_MS);
  }

  // ----- quiet pulls

  private quiet(reason: QuietReason): boolean {
    return (
      this.usable() &&
      this.stop === null &&
      this.here() !== null &&
      this.working === 0 &&
      !this.autoQueued &&
      this.pushTimer === null &&
      (this.status.state === "synced" || (this.status.state === "offline" && reason === "focus"))
    );
  }

  check(reason: QuietReason): boolean {
    if (this.quietQueued || !this.quiet(reason)) return false;
    if (reason === "timer" && this.quietRetryTimer !== null) return false;
    if ((reason === "focus" || reason === "timer") && this.now().getTime() - this.askedAt < QUIET_GAP_MS) return false;
    this.quietQueued = true;
    const g = this.generation;
    void this.enqueue(async () => {
      try {
        if (!this.alive(g) || !this.quiet(reason)) return;
        try {
          await this.pull(g, true);
        } catch (error) {
          this.fail(g, toSyncError(error), true);
        }
        if (this.alive(g) && this.status.state === "syncing") {
          this.setStatus({ state: "pending", draftTitle: this.title() });
          this.startPushTimer();
        }
      } finally {
        this.quietQueued = false;
      }
    });
    return true;
  }

  // ----- services for the presence

  async hasUnsent(): Promise<boolean> {
    const link = this.link;
    const doc = this.here();
    if (!link || !doc || link.syncedHash === "" || doc.text !== doc.savedText) return true;
    if (doc.savedText === this.inStepText) return false;
    const text = doc.savedText;
    const hash = await this.hash(text);
    const again = this.here();
    if (!again || again.savedText !== text || again.text !== text) return true;
    return hash !== this.link?.syncedHash;
  }

  flush(): Promise<void> {
    const g = this.generation;
    return this.enqueue(async () => {
      if (!this.alive(g) || !this.usable() || this.stop !== null || !this.here()) return;
      try {
        if (this.dirty()) {
          await this.host.saveQuietly();
          if (!this.alive(g)) return;
        }
        if (this.status.state === "conflict") return;
        this.cancel("pushTimer");
        await this.run(g, false);
      } catch (error) {
        this.fail(g, toSyncError(error));
      }
    });
  }

  /** See `sendBeforeQuit` in the unsent-save sending: answers the paths whose saved change is still unsent. */
  sendBeforeQuit(boundMs = QUIT_SEND_BOUND_MS): Promise<string[]> {
    return sendBeforeQuit(this, boundMs);
  }

  catchUp(updatedAt: string): Promise<void> {
    const g = this.generation;
    return this.enqueue(async () => {
      if (!this.alive(g) || this.link?.baseUpdatedAt === updatedAt || !this.quiet("moved")) return;
      try {
        await this.pull(g, true);
      } catch (error) {
        this.fail(g, toSyncError(error), true);
      }
    });
  }
}
