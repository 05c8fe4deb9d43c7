/** An in-memory web service, link store and document for the sync engine's tests, with a hand-driven clock. */
import type { ApplyRemoteResult, DocumentView, OpenDraftFileResult, SyncHost } from "../syncHost";
import type { SavedFile } from "../../desktop/fileTypes";
import type {
  Draft,
  FileLink,
  PushOutcome,
  SavedCopy,
  SessionState,
  SyncClient,
  SyncCopies,
  SyncError,
} from "../syncTypes";
import { DraftSyncEngine } from "../syncEngine";
import type { UnsentSaves } from "../unsentSaves";

export class ManualClock {
  ms = Date.UTC(2026, 11, 13, 12, 0, 0);
  private timers = new Map<number, { at: number; run: () => void }>();
  private next = 1;
  now = () => new Date(this.ms);
  setTimer = (run: () => void, ms: number) => {
    const id = this.next++;
    this.timers.set(id, { at: this.ms + ms, run });
    return id;
  };
  clearTimer = (id: unknown) => {
    this.timers.delete(id as number);
  };
  pending(): number[] {
    return [...this.timers.values()].map((t) => t.at - this.ms).sort((a, b) => a - b);
  }
  async advance(ms: number): Promise<void> {
    const end = this.ms + ms;
    for (;;) {
      let due: [number, { at: number; run: () => void }] | null = null;
      for (const entry of this.timers) if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
      if (!due) break;
      this.timers.delete(due[0]);
      this.ms = Math.max(this.ms, due[1].at);
      due[1].run();
      await settle();
    }
    this.ms = end;
    await settle();
  }
}

export async function settle(): Promise<void> {
  for (let i = 0; i < 8; i += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

/** Readable and unique: tests compare hashes by what they were made of. */
export const fakeHash = async (text: string) => `hash:${text}`;

type Call = { method: string; args: unknown[] };

/** The web service's side: drafts and editing sessions, shared by every computer. */
export class FakeWeb {
  drafts = new Map<string, Draft>();
  /** Who holds each draft's lock, and who else has it open. */
  lockHolder = new Map<string, string>();
  others: SessionState["others"] = [];
  presenceOff = false;
  /** Every text each draft held before its current one. */
  replaced = new Map<string, Set<string>>();
  /** Who made each draft's current text: a computer, or "website". */
  updatedBy = new Map<string, string>();
  /** Stored pushes that brought back a text the draft had already replaced. */
  olderPushes = 0;
  private stamp = 0;
  private ids = 0;

  nextStamp(): string {
    this.stamp += 1;
    return `2026-12-13T12:${String(Math.floor(this.stamp / 60)).padStart(2, "0")}:${String(this.stamp % 60).padStart(2, "0")}Z`;
  }

  addDraft(title: string, text: string): Draft {
    this.ids += 1;
    const id = `00000000-0000-0000-0000-${String(this.ids).padStart(12, "0")}`;
    const at = this.nextStamp();
    const draft: Draft = { id, title, logline: null, status: "draft", createdAt: at, updatedAt: at, fountainSource: text };
    this.drafts.set(id, draft);
    return draft;
  }

  /** Another computer (or the website, when `by` is not given) stores a text. */
  editRemotely(id: string, text: string, by = "website"): Draft {
    const before = this.drafts.get(id)!;
    const replaced = this.replaced.get(id) ?? new Set<string>();
    this.replaced.set(id, replaced);
    if (text !== before.fountainSource) {
      if (by !== "website" && replaced.has(text)) this.olderPushes += 1;
      replaced.add(before.fountainSource);
    }
    const draft = { ...before, fountainSource: text, updatedAt: this.nextStamp() };
    this.drafts.set(id, draft);
    this.updatedBy.set(id, by);
    return draft;
  }
}

/** One computer's view of the service plus its own native link store and copies, as one client. */
export class FakeService implements SyncClient {
  links = new Map<string, FileLink>();
  calls: Call[] = [];
  /** Errors handed out, in order, by the next calls of a method. */
  failures = new Map<string, SyncError[]>();
  copies: { path: string; name: string; contents: string }[] = [];
  paused: Promise<void> | null = null;
  /** While set, every call fails with it (the service cannot be reached). */
  down: SyncError | null = null;

  constructor(
    readonly computer = "Desk",
    _clock?: ManualClock,
    readonly web = new FakeWeb(),
  ) {}

  get drafts() {
    return this.web.drafts;
  }
  get lockHolder() {
    return this.web.lockHolder;
  }
  get others() {
    return this.web.others;
  }
  set others(others: SessionState["others"]) {
    this.web.others = others;
  }
  get presenceOff() {
    return this.web.presenceOff;
  }
  set presenceOff(off: boolean) {
    this.web.presenceOff = off;
  }
  addDraft(title: string, text: string): Draft {
    return this.web.addDraft(title, text);
  }
  editRemotely(id: string, text: string): Draft {
    return this.web.editRemotely(id, text);
  }

  failNext(method: string, ...errors: SyncError[]): void {
    this.failures.set(method, [...(this.failures.get(method) ?? []), ...errors]);
  }

  count(method: string): number {
    return this.calls.filter((call) => call.method === method).length;
  }

  private async enter(method: string, ...args: unknown[]): Promise<void> {
    this.calls.push({ method, args });
    if (this.paused) await this.paused;
    if (this.down) throw { ...this.down };
    const queue = this.failures.get(method);
    if (queue && queue.length > 0) throw queue.shift();
  }

  private draft(id: string): Draft {
    const draft = this.drafts.get(id);
    if (!draft) throw { kind: "missing", message: "Not found." };
    return draft;
  }

  listDrafts = async () => {
    await this.enter("listDrafts");
    return [...this.drafts.values()].map(({ fountainSource: _text, ...summary }) => summary);
  };
  getDraft = async (id: string) => {
    await this.enter("getDraft", id);
    return { ...this.draft(id) };
  };
  createDraft = async (draft: { title: string; fountainSource: string }) => {
    await this.enter("createDraft", draft);
    return this.web.addDraft(draft.title, draft.fountainSource);
  };
  push = async (request: { id: string; fountainSource: string; baseUpdatedAt: string; snapshotReplaced?: boolean }): Promise<PushOutcome> => {
    await this.enter("push", request);
    const draft = this.draft(request.id);
    if (draft.updatedAt !== request.baseUpdatedAt) return { state: "conflict", draft: { ...draft } };
    const next = this.web.editRemotely(request.id, request.fountainSource, this.computer);
    const { fountainSource: _text, ...summary } = next;
    return { state: "stored", draft: summary };
  };
  getLink = async (path: string) => {
    await this.enter("getLink", path);
    return this.links.get(path) ?? null;
  };
  setLink = async (path: string, link: FileLink) => {
    await this.enter("setLink", path, link);
    this.links.set(path, link);
  };
  removeLink = async (path: string) => {
    await this.enter("removeLink", path);
    this.links.delete(path);
  };
  saveCopy = async (path: string, suggestedName: string, contents: string): Promise<SavedCopy> => {
    await this.enter("saveCopy", path, suggestedName, contents);
    const folder = path.slice(0, path.lastIndexOf("/") + 1);
    if (this.copies.some((copy) => copy.path === folder + suggestedName)) suggestedName = suggestedName.replace(/\.fountain$/, ` ${this.copies.length + 1}.fountain`);
    this.copies.push({ path: folder + suggestedName, name: suggestedName, contents });
    return { path: folder + suggestedName, name: suggestedName, beside: true };
  };
  saveCopyAs = async () => null;
  saveDraftAs = async (suggestedName: string, _contents: string): Promise<SavedFile | null> => {
    await this.enter("saveDraftAs", suggestedName);
    return { path: `/scripts/${suggestedName}`, name: suggestedName, modifiedMs: 1 };
  };
  sessionCheckIn = async (id: string, wantsEdit: boolean, takeOver: boolean): Promise<SessionState | null> => {
    await this.enter("sessionCheckIn", id, wantsEdit, takeOver);
    if (this.presenceOff) return null;
    const holder = this.lockHolder.get(id);
    if ((wantsEdit && !holder) || takeOver) this.lockHolder.set(id, this.computer);
    const now = this.lockHolder.get(id);
    return {
      lock: now ? { mine: now === this.computer, label: now, kind: "desktop", expiresAt: "later" } : null,
      others: this.others,
      updatedAt: this.draft(id).updatedAt,
    };
  };
  sessionLeave = async (id: string) => {
    await this.enter("sessionLeave", id);
    if (this.lockHolder.get(id) === this.computer) this.lockHolder.delete(id);
  };
  pairedFiles = async () => ({});
  linkedPaths = async () => [];
  /** An unreadable links file the native store set aside, told once. */
  keptAsidePath: string | null = null;
  keptAside = async () => {
    const path = this.keptAsidePath;
    this.keptAsidePath = null;
    return path === null ? null : { path };
  };
}

/** The open document as the session would show it to the engine. */
export class FakeDocument implements SyncHost {
  path: string | null;
  text: string;
  savedText: string;
  saveFails = false;
  saves = 0;

  constructor(path: string | null, text: string) {
    this.path = path;
    this.text = text;
    this.savedText = text;
  }

  document = (): DocumentView => ({ path: this.path, text: this.text, savedText: this.savedText });
  save = async () => {
    this.saves += 1;
    if (!this.saveFails) this.savedText = this.text;
  };
  saveQuietly = this.save;
  applyRemote = async (path: string, text: string, expected: string): Promise<ApplyRemoteResult> => {
    if (this.path !== path) return "gone";
    if (this.text !== expected || this.savedText !== expected) return "changed";
    this.text = text;
    if (this.saveFails) return "unsaved";
    this.savedText = text;
    return "applied";
  };
  openDraftFile = async (contents: string, saveFile: () => Promise<SavedFile | null>): Promise<OpenDraftFileResult> => {
    const saved = await saveFile();
    if (!saved) return { state: "cancelled" };
    this.path = saved.path;
    this.text = contents;
    this.savedText = contents;
    return { state: "opened", path: saved.path };
  };
}

export const ACCOUNT = { userId: "user-1", email: "writer@example.com" };

export function linkFor(draft: Draft, text: string, userId = ACCOUNT.userId): FileLink {
  return {
    draftId: draft.id,
    draftTitle: draft.title,
    userId,
    baseUpdatedAt: draft.updatedAt,
    syncedHash: `hash:${text}`,
    linkedAt: "2026-12-13T11:00:00Z",
  };
}

export interface Rig {
  clock: ManualClock;
  service: FakeService;
  doc: FakeDocument;
  engine: DraftSyncEngine;
  copies: SyncCopies;
  notConnected: number;
}

/** An engine over the fakes; `path` opens with `text`, linked to a draft holding `text` unless told otherwise. */
export function makeRig(
  options: {
    path?: string | null;
    text?: string;
    linked?: boolean;
    computer?: string;
    clock?: ManualClock;
    web?: FakeWeb;
    unsentSaves?: UnsentSaves;
  } = {},
): Rig {
  const clock = options.clock ?? new ManualClock();
  const service = new FakeService(options.computer ?? "Desk", clock, options.web);
  const path = options.path === undefined ? "/scripts/Pilot.fountain" : options.path;
  const text = options.text ?? "INT. HOUSE - DAY\n";
  const doc = new FakeDocument(path, text);
  if (options.linked !== false && path !== null) {
    const draft = service.addDraft("Pilot", text);
    service.links.set(path, linkFor(draft, text));
  }
  const copies: SyncCopies = { saveCopy: (p, name, contents) => service.saveCopy(p, name, contents) };
  const rig = { clock, service, doc, copies, notConnected: 0 } as Rig;
  rig.engine = new DraftSyncEngine({
    client: service,
    host: doc,
    copies,
    onNotConnected: () => {
      rig.notConnected += 1;
    },
    hash: fakeHash,
    unsentSaves: options.unsentSaves,
    now: clock.now,
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
  });
  return rig;
}

/** Opens the rig's document with the account connected and lets the first run finish. */
export async function started(rig: Rig): Promise<Rig> {
  rig.engine.setAccount(ACCOUNT);
  rig.engine.setDocument(rig.doc.path, 1);
  await rig.engine.idle();
  await settle();
  return rig;
}

/** The writer types and saves. */
export function typeAndSave(rig: Rig, text: string): void {
  rig.doc.text = text;
  rig.doc.savedText = text;
  rig.engine.saved();
}
