import type { ClearTimer, SetTimer, TimerHandle } from "./pageTimers";
import { toSyncError } from "./syncErrors";
import type { SessionOther, SessionState, SyncClient, SyncError } from "./syncTypes";

export interface PresenceTarget {
  draftId: string;
  generation: number;
  baseUpdatedAt: string;
}

/** What the sync engine hands the presence. */
export interface PresenceHost {
  client: SyncClient;
  now(): Date;
  setTimer: SetTimer;
  clearTimer: ClearTimer;
  visible(): boolean;
  focused(): boolean;
  target(): PresenceTarget | null;
  online(): boolean;
  dirty(): boolean;
  following(): boolean;
  unsent(): Promise<boolean>;
  moved(): boolean;
  flush(): Promise<void>;
  catchUp(updatedAt: string): Promise<void>;
  failed(generation: number, error: SyncError): void;
  changed(): void;
}

export interface PresenceView {
  others: SessionOther[];
  editingElsewhere: { label: string } | null;
  takeOverFailed: boolean;
  takingOver: boolean;
}

export const TAKE_OVER_FAILED = "Couldn't take over. Try again.";

const NO_OTHERS: SessionOther[] = [];
export const EMPTY_PRESENCE: PresenceView = Object.freeze({
  others: NO_OTHERS,
  editingElsewhere: null,
  takeOverFailed: false,
  takingOver: false,
}) as PresenceView;

const CHECK_IN_MS = 20_000;
const FOCUS_GAP_MS = 2_000;
const BACK_OFF_MS = [20_000, 60_000, 300_000];
const OFF_MS = 3_600_000;
const CATCH_UP_ROUNDS = 3;
const CATCH_UP_MS = 5_000;
const STALE_MS = 2 * CHECK_IN_MS;
const STOPPING = new Set(["notConnected", "updateRequired", "missing"]);

function sameOthers(a: SessionOther[], b: SessionOther[]): boolean {
  return a.length === b.length && a.every((other, i) => other.kind === b[i].kind && other.label === b[i].label);
}

/**
 * One computer at a time edits a synced draft: while the window is in front this checks in to the
 * draft's editing session every 20 s and tells the engine when another computer holds the lock.
 */
export class EditingPresence {
  state: SessionState | null = null;
  elsewhere: { label: string } | null = null;
  takeOverFailed = false;
  takingOver = false;
  answeredAt = -Infinity;
  believedEditing = false;
  reachable = false;
  failures = 0;
  offUntil = -Infinity;
  notBefore = -Infinity;
  joined: { draftId: string } | null = null;
  epoch = 0;
  closedGeneration: number | null = null;
  inFlight: Promise<boolean> | null = null;
  timer: TimerHandle | null = null;
  staleTimer: TimerHandle | null = null;
  pokeTimer: TimerHandle | null = null;
  lastAt = -Infinity;
  movedSeen: string | null = null;
  token = 0;
  poking = false;
  evaluating: Promise<void> = Promise.resolve();
  view: PresenceView = EMPTY_PRESENCE;

  constructor(private readonly host: PresenceHost) {}

  getView(): PresenceView {
    return this.view;
  }

  private nowMs(): number {
    return this.host.now().getTime();
  }

  inFront(): boolean {
    return this.host.visible() || this.believedEditing;
  }

  isStale(): boolean {
    return this.nowMs() - this.answeredAt > STALE_MS;
  }

  checkIn(takeOver: boolean): Promise<boolean> {
    if (this.inFlight) return this.inFlight;
    const target = this.host.target();
    if (!target || !this.inFront() || this.closedGeneration === target.generation) return Promise.resolve(false);
    const now = this.nowMs();
    if (this.offUntil > now) {
      this.arm(this.offUntil - now);
      return Promise.resolve(false);
    }
    if (!takeOver && this.notBefore > now) {
      this.arm(this.notBefore - now);
      return Promise.resolve(false);
    }
    this.lastAt = now;
    const wantsEdit = takeOver || this.believedEditing || this.host.focused();
    const epoch = this.epoch;
    const request = (async () => {
      try {
        const answer = await this.host.client.sessionCheckIn(target.draftId, wantsEdit, takeOver);
        if (epoch !== this.epoch) {
          if (answer) this.leave(target.draftId);
          return false;
        }
        return this.answered(target, answer);
      } catch (error) {
        if (epoch === this.epoch) this.failed(target, toSyncError(error));
        return false;
      }
    })();
    this.inFlight = request;
    void request.then(() => {
      this.inFlight = null;
      // One poke after a request that left nothing armed; it never follows a check-in that sent
      // nothing, so it cannot spin.
      if (this.timer === null && this.pokeTimer === null && this.inFront() && this.host.target()) {
        this.pokeTimer = this.host.setTimer(() => {
          this.pokeTimer = null;
          this.poke();
        }, 0);
      }
    });
    return request;
  }

  private sameTarget(target: PresenceTarget): boolean {
    const now = this.host.target();
    return now !== null && now.generation === target.generation && now.draftId === target.draftId;
  }

  private answered(target: PresenceTarget, answer: SessionState | null): boolean {
    if (!this.sameTarget(target)) {
      if (answer && this.joined?.draftId !== target.draftId) this.leave(target.draftId);
      return false;
    }
    if (answer === null) {
      this.offUntil = this.nowMs() + OFF_MS;
      this.joined = null;
      this.clear();
      this.arm(OFF_MS);
      return false;
    }
    this.joined = { draftId: target.draftId };
    this.failures = 0;
    this.notBefore = -Infinity;
    this.reachable = true;
    this.answeredAt = this.nowMs();
    this.armStale();
    const mine = answer.lock !== null && answer.lock.mine;
    const lost = this.believedEditing && answer.lock !== null && !answer.lock.mine;
    this.believedEditing = mine;
    this.state = answer;
    if (mine) this.takeOverFailed = false;
    this.rebuild();
    if (
      answer.updatedAt !== target.baseUpdatedAt &&
      answer.updatedAt !== this.movedSeen &&
      !this.host.dirty() &&
      this.host.moved()
    ) {
      this.movedSeen = answer.updatedAt;
    }
    if (lost) void this.host.flush().then(() => this.reevaluate());
    this.reevaluate();
    this.arm(CHECK_IN_MS);
    return mine;
  }

  private failed(target: PresenceTarget, error: SyncError): void {
    if (!this.sameTarget(target)) return;
    if (STOPPING.has(error.kind)) {
      this.stopTimer();
      this.host.failed(target.generation, error);
      this.clear();
      return;
    }
    let wait = BACK_OFF_MS[Math.min(this.failures, BACK_OFF_MS.length - 1)];
    this.failures += 1;
    if (error.kind === "throttled") wait = Math.max(wait, Math.max(1, error.retryAfter ?? 0) * 1000);
    this.reachable = false;
    this.state = null;
    this.rebuild();
    this.reevaluate();
    this.notBefore = this.nowMs() + wait;
    this.arm(wait);
  }

  poke(): void {
    if (this.poking) return;
    this.poking = true;
    try {
      const target = this.host.target();
      if (!target) {
        this.drop();
        return;
      }
      if (this.joined && this.joined.draftId !== target.draftId) this.drop();
      if (!this.inFront()) {
        this.stopTimer();
        return;
      }
      if (this.timer === null && this.inFlight === null && this.closedGeneration !== target.generation) void this.checkIn(false);
      this.reevaluate();
    } finally {
      this.poking = false;
    }
  }

  /** The window came to the front: a check-in, unless one went out just now. Answers the one in flight, if any. */
  focus(): Promise<boolean> | null {
    const resumed = this.resume();
    if (!this.host.target() || !this.inFront()) return this.inFlight;
    if (!resumed && this.nowMs() - this.lastAt < FOCUS_GAP_MS) return this.inFlight;
    this.stopTimer();
    void this.checkIn(false);
    return this.inFlight;
  }

  /** Resolves once the latest look at whether the script is edited elsewhere has decided. */
  settled(): Promise<void> {
    return this.evaluating;
  }

  /** A window back in front never shows a lock older than one check-in interval. */
  resume(): boolean {
    if (this.nowMs() - this.answeredAt <= CHECK_IN_MS || (this.state === null && this.elsewhere === null)) return false;
    this.state = null;
    this.reachable = false;
    this.elsewhere = null;
    this.rebuild();
    return true;
  }

  private lockedElsewhere(): boolean {
    const lock = this.state?.lock;
    return (
      !!lock &&
      !lock.mine &&
      this.reachable &&
      !this.isStale() &&
      this.host.online() &&
      this.host.target() !== null &&
      this.offUntil <= this.nowMs()
    );
  }

  reevaluate(): void {
    if (this.takingOver) return;
    if (!this.lockedElsewhere()) {
      this.setElsewhere(null);
      return;
    }
    const following = this.host.following();
    if (this.host.dirty() && !following) {
      this.setElsewhere(null);
      return;
    }
    if (following) return;
    const token = ++this.token;
    const seenLabel = this.state?.lock?.label ?? "";
    this.evaluating = this.host.unsent().then(
      (unsent) => {
        if (token !== this.token || this.host.following()) return;
        const hold = !unsent && this.lockedElsewhere() && !this.host.dirty();
        this.setElsewhere(hold ? { label: this.state?.lock?.label ?? seenLabel } : null);
      },
      () => undefined,
    );
  }

  async takeOver(): Promise<void> {
    const target = this.host.target();
    if (!target) return;
    const epoch = this.epoch;
    const current = () => this.sameTarget(target) && this.epoch === epoch;
    this.takeOverFailed = false;
    this.rebuild();
    while (this.inFlight) await this.inFlight;
    if (!current()) return;
    try {
      this.takingOver = true;
      this.rebuild();
      this.stopTimer();
      const mine = await this.checkIn(true);
      if (!current()) return;
      if (mine) await this.within(this.catchUp(), CATCH_UP_MS);
      else this.takeOverFailed = true;
    } finally {
      this.takingOver = false;
      this.rebuild();
      this.reevaluate();
    }
  }

  private async catchUp(): Promise<void> {
    for (let round = 0; round < CATCH_UP_ROUNDS; round += 1) {
      const target = this.host.target();
      const updatedAt = this.state?.updatedAt;
      if (!target || !updatedAt || updatedAt === target.baseUpdatedAt || this.host.dirty()) return;
      await this.host.catchUp(updatedAt);
    }
  }

  private within(work: Promise<void>, ms: number): Promise<void> {
    let handle: TimerHandle | null = null;
    const limit = new Promise<void>((resolve) => {
      handle = this.host.setTimer(resolve, ms);
    });
    return Promise.race([work, limit]).finally(() => this.host.clearTimer(handle));
  }

  leaveNow(closing = false): void {
    this.epoch += 1;
    if (closing) this.closedGeneration = this.host.target()?.generation ?? null;
    const joined = this.joined;
    this.joined = null;
    if (joined) this.leave(joined.draftId);
  }

  private leave(draftId: string): void {
    try {
      void this.host.client.sessionLeave(draftId).catch(() => undefined);
    } catch {
      // Leaving is a courtesy to the service; nothing depends on it.
    }
  }

  private drop(): void {
    this.stopTimer();
    this.leaveNow();
    this.clear();
  }

  dispose(): void {
    if (this.pokeTimer !== null) this.host.clearTimer(this.pokeTimer);
    this.pokeTimer = null;
    this.drop();
  }

  private clear(): void {
    this.token += 1;
    this.takingOver = false;
    this.answeredAt = -Infinity;
    if (this.staleTimer !== null) this.host.clearTimer(this.staleTimer);
    this.staleTimer = null;
    this.state = null;
    this.elsewhere = null;
    this.takeOverFailed = false;
    this.believedEditing = false;
    this.reachable = false;
    this.failures = 0;
    this.movedSeen = null;
    this.rebuild();
  }

  private setElsewhere(next: { label: string } | null): void {
    const now = this.elsewhere;
    if (next === null && now === null) return;
    if (next && now && next.label === now.label) return;
    this.elsewhere = next;
    this.rebuild();
  }

  private rebuild(): void {
    const fresh = this.state?.others ?? NO_OTHERS;
    const others = sameOthers(fresh, this.view.others) ? this.view.others : fresh;
    const empty = others.length === 0 && !this.elsewhere && !this.takeOverFailed && !this.takingOver;
    const old = this.view;
    if (
      old.others === (empty ? NO_OTHERS : others) &&
      old.editingElsewhere === this.elsewhere &&
      old.takeOverFailed === this.takeOverFailed &&
      old.takingOver === this.takingOver
    ) {
      return;
    }
    this.view = empty
      ? EMPTY_PRESENCE
      : { others, editingElsewhere: this.elsewhere, takeOverFailed: this.takeOverFailed, takingOver: this.takingOver };
    this.host.changed();
  }

  private arm(ms: number): void {
    this.stopTimer();
    this.timer = this.host.setTimer(() => {
      this.timer = null;
      if (this.inFront()) void this.checkIn(false);
    }, ms);
  }

  private armStale(): void {
    if (this.staleTimer !== null) this.host.clearTimer(this.staleTimer);
    this.staleTimer = this.host.setTimer(() => {
      this.staleTimer = null;
      this.reevaluate();
    }, STALE_MS + 1);
  }

  private stopTimer(): void {
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
  }
}
