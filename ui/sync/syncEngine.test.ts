import { describe, expect, it } from "vitest";
import { linkExisting, linkNew, openDraft, resolve, unlink } from "./syncOperations";
import { keptAsideText, UNSAVED_REMOTE } from "./syncEngine";
import { ACCOUNT, linkFor, makeRig, settle, started, typeAndSave } from "./testing/fakeSync";

const PATH = "/scripts/Pilot.fountain";
const BASE = "INT. HOUSE - DAY\n";

describe("push after a save", () => {
  it("sends one push 3 s after the last of two quick saves, and nothing for a text the draft already holds", async () => {
    const rig = await started(makeRig());
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.service.count("getDraft")).toBe(1);
    expect(rig.service.count("push")).toBe(0);

    typeAndSave(rig, BASE + "One.\n");
    await rig.clock.advance(2_000);
    typeAndSave(rig, BASE + "Two.\n");
    expect(rig.engine.getSnapshot().status.state).toBe("pending");
    await rig.clock.advance(2_999);
    expect(rig.service.count("push")).toBe(0);
    await rig.clock.advance(1);
    await rig.engine.idle();
    expect(rig.service.count("push")).toBe(1);
    const draftId = rig.service.links.get(PATH)!.draftId;
    expect(rig.service.drafts.get(draftId)!.fountainSource).toBe(BASE + "Two.\n");
    expect(rig.service.links.get(PATH)!.syncedHash).toBe(`hash:${BASE}Two.\n`);
    expect(rig.engine.getSnapshot().status.state).toBe("synced");

    // The writer undoes the change and saves: the hash matches the link, so no request at all.
    const before = rig.service.calls.length;
    typeAndSave(rig, BASE);
    typeAndSave(rig, BASE + "Two.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.service.calls.length).toBe(before);
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
  });

  it("pushes again when the writer saved while a push was in flight", async () => {
    const rig = await started(makeRig());
    let release!: () => void;
    rig.service.paused = new Promise((resolve) => (release = resolve));
    typeAndSave(rig, BASE + "First.\n");
    await rig.clock.advance(3_000);
    typeAndSave(rig, BASE + "Second.\n");
    rig.service.paused = null;
    release();
    await rig.engine.idle();
    await settle();
    const draft = rig.service.drafts.get(rig.service.links.get(PATH)!.draftId)!;
    expect(draft.fountainSource).toBe(BASE + "Second.\n");
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
  });

  it("still writes the pushed file's link when another file opened while the push was in flight", async () => {
    const rig = await started(makeRig());
    let release!: () => void;
    rig.service.paused = new Promise((resolve) => (release = resolve));
    typeAndSave(rig, BASE + "Away.\n");
    await rig.clock.advance(3_000);
    rig.doc.path = "/scripts/Other.fountain";
    rig.engine.setDocument("/scripts/Other.fountain", 2);
    rig.service.paused = null;
    release();
    await rig.engine.idle();
    await settle();
    expect(rig.service.links.get(PATH)!.syncedHash).toBe(`hash:${BASE}Away.\n`);
    expect(rig.engine.getSnapshot().status.state).toBe("unlinked");
    expect(rig.engine.getSnapshot().notice).toBeNull();
  });

  it("adopts the draft when the service refuses a push whose text it already holds, and stops in conflict otherwise", async () => {
    const same = await started(makeRig());
    const id = same.service.links.get(PATH)!.draftId;
    same.service.editRemotely(id, BASE + "Same.\n");
    typeAndSave(same, BASE + "Same.\n");
    await same.clock.advance(3_000);
    await same.engine.idle();
    expect(same.engine.getSnapshot().status.state).toBe("synced");
    expect(same.service.links.get(PATH)!.baseUpdatedAt).toBe(same.service.drafts.get(id)!.updatedAt);

    const other = await started(makeRig());
    const otherId = other.service.links.get(PATH)!.draftId;
    other.service.editRemotely(otherId, BASE + "Theirs.\n");
    typeAndSave(other, BASE + "Mine.\n");
    await other.clock.advance(3_000);
    await other.engine.idle();
    const status = other.engine.getSnapshot().status;
    expect(status.state).toBe("conflict");
    expect(status.state === "conflict" && status.theirs.fountainSource).toBe(BASE + "Theirs.\n");
    // In conflict a save schedules nothing.
    typeAndSave(other, BASE + "Mine again.\n");
    await other.clock.advance(10_000);
    expect(other.service.count("push")).toBe(1);
  });
});

describe("this computer's own pushes when the link could not record them", () => {
  const READ_ONLY = { kind: "storage", message: "Could not save which files sync with QuillFrame: Read-only file system" };

  /**
   * The link store turns read-only: a push is stored but its link cannot be written, then the writer
   * saves again (with a reload of the file in between, or not); then the store is writable again.
   */
  it.each([false, true])("the next save goes up without a conflict (reloaded in between: %s)", async (restartBetween) => {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    const stale = rig.service.links.get(PATH);
    rig.service.failNext("setLink", ...Array.from({ length: 3 }, () => ({ ...READ_ONLY })));
    typeAndSave(rig, BASE + "First.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "First.\n");
    expect(rig.engine.getSnapshot().status.state).toBe("error");
    if (restartBetween) {
      rig.engine.setDocument(PATH, 2);
      await rig.engine.idle();
      await settle();
    }
    typeAndSave(rig, BASE + "Second.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    await settle();
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "Second.\n");
    expect(rig.engine.getSnapshot().status).toMatchObject({ state: "error", message: READ_ONLY.message });
    expect(rig.service.links.get(PATH)).toEqual(stale);

    rig.service.failures.delete("setLink");
    await rig.engine.syncNow();
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.service.links.get(PATH)).toMatchObject({ syncedHash: `hash:${BASE}Second.\n`, baseUpdatedAt: rig.service.drafts.get(id)!.updatedAt });
  });

  it("a change made elsewhere after this computer's push is still a conflict", async () => {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.failNext("setLink", { kind: "storage", message: "Could not save which files sync with QuillFrame: Read-only file system" });
    typeAndSave(rig, BASE + "First.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    rig.service.editRemotely(id, BASE + "First.\nThe laptop's line.\n");
    typeAndSave(rig, BASE + "Second.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    await settle();
    const status = rig.engine.getSnapshot().status;
    expect(status.state).toBe("conflict");
    expect(status.state === "conflict" && status.theirs.fountainSource).toBe(BASE + "First.\nThe laptop's line.\n");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "First.\nThe laptop's line.\n");
  });

  it.each([
    ["the laptop wrote on after this computer's line: its text comes down, no question", BASE + "Mine.\nThe laptop's line.\n", "synced"],
    ["the laptop took this computer's line out: the question is asked", BASE + "The laptop's line.\n", "conflict"],
  ])("a push stored but answered with a lost connection, then %s", async (_case, theirs, state) => {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    const push = rig.service.push;
    rig.service.push = async (request) => {
      rig.service.push = push;
      await push(request);
      throw { kind: "offline", message: "QuillFrame can't be reached." };
    };
    typeAndSave(rig, BASE + "Mine.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().status.state).toBe("offline");
    rig.service.web.editRemotely(id, theirs, "Laptop");
    await rig.clock.advance(5_000);
    await rig.engine.idle();
    await settle();
    expect(rig.engine.getSnapshot().status.state).toBe(state);
    expect(rig.doc.savedText).toBe(state === "synced" ? theirs : BASE + "Mine.\n");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(theirs);
  });

  it("a text that came from elsewhere ends what counts as this computer's own", async () => {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    typeAndSave(rig, BASE + "Mine.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    rig.service.editRemotely(id, "THEIRS\n");
    await rig.engine.syncNow();
    expect(rig.doc.savedText).toBe("THEIRS\n");
    // Elsewhere the draft goes back to the text this computer once sent; this computer's new text conflicts.
    rig.service.editRemotely(id, BASE + "Mine.\n");
    typeAndSave(rig, "THEIRS\nMore here.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().status.state).toBe("conflict");
  });
});

describe("one draft open in two files of this computer", () => {
  const SECOND = "/scripts/Pilot second.fountain";

  /** Both files linked to one draft at its first text; the second file's save goes up. */
  async function secondFilePushed() {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.links.set(SECOND, { ...rig.service.links.get(PATH)! });
    rig.doc.path = SECOND;
    rig.engine.setDocument(SECOND, 2);
    await rig.engine.idle();
    typeAndSave(rig, BASE + "B writes in the second file.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "B writes in the second file.\n");
    return { rig, id };
  }

  /** The writer opens the first file again, behind the draft: as it was linked, or changed since. */
  async function openFirst(rig: ReturnType<typeof makeRig>, text = BASE) {
    rig.doc.path = PATH;
    rig.doc.text = rig.doc.savedText = text;
    rig.engine.setDocument(PATH, 3);
    await rig.engine.idle();
    await settle();
  }

  it("a clean file behind the draft pulls the text the other file pushed and never sends its older text", async () => {
    const { rig, id } = await secondFilePushed();
    const pushes = rig.service.count("push");
    await openFirst(rig);
    expect(rig.service.count("push")).toBe(pushes);
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "B writes in the second file.\n");
    expect(rig.doc.savedText).toBe(BASE + "B writes in the second file.\n");
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.service.links.get(PATH)).toMatchObject({ baseUpdatedAt: rig.service.drafts.get(id)!.updatedAt });
  });

  it("a behind file with a change of its own is a conflict, not a push over the other file's text", async () => {
    const { rig, id } = await secondFilePushed();
    await openFirst(rig, BASE + "The first file's own line.\n");
    expect(rig.engine.getSnapshot().status.state).toBe("conflict");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(BASE + "B writes in the second file.\n");
  });
});

describe("the pull rules", () => {
  it.each([
    ["this computer removed a line the laptop edited", "INT. HOUSE - DAY\nAnna waits.\n", "INT. HOUSE - DAY\n", "INT. HOUSE - DAY\nAnna waits by the door.\n"],
    ["this computer moved a line next to one the laptop edited", "X\nY\n", "Y\nX\n", "X\nZ\n"],
  ])("%s: the question is asked, and the writer's saved text stays", async (_case, agreed, mine, theirs) => {
    const rig = await started(makeRig({ text: agreed }));
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.web.editRemotely(id, theirs, "Laptop");
    typeAndSave(rig, mine);
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    await settle();
    const status = rig.engine.getSnapshot().status;
    expect(status.state).toBe("conflict");
    expect(status.state === "conflict" && status.theirs.fountainSource).toBe(theirs);
    expect(rig.doc.savedText).toBe(mine);
    expect(rig.service.drafts.get(id)!.fountainSource).toBe(theirs);
  });

  type Case = {
    name: string;
    remote: string | null; // the draft's new text, or null when it did not move
    editor?: string; // editor text when it differs from the saved text
    saved?: string; // saved text when it differs from the agreed text
    status: string;
    text: string; // the editor afterwards
    pulled: boolean;
    pushes: number;
  };
  const cases: Case[] = [
    { name: "nothing moved", remote: null, status: "synced", text: BASE, pulled: false, pushes: 0 },
    { name: "only this computer saved", remote: null, saved: "MINE\n", status: "synced", text: "MINE\n", pulled: false, pushes: 1 },
    { name: "only the draft moved", remote: "THEIRS\n", status: "synced", text: "THEIRS\n", pulled: true, pushes: 0 },
    { name: "both hold the same new text", remote: "SAME\n", saved: "SAME\n", status: "synced", text: "SAME\n", pulled: false, pushes: 0 },
    { name: "the editor holds the draft's text unsaved", remote: "SAME\n", editor: "SAME\n", status: "pending", text: "SAME\n", pulled: false, pushes: 0 },
    { name: "both saved different texts", remote: "THEIRS\n", saved: "MINE\n", status: "conflict", text: "MINE\n", pulled: false, pushes: 0 },
    { name: "an unsaved edit here", remote: "THEIRS\n", editor: "TYPING\n", status: "conflict", text: "TYPING\n", pulled: false, pushes: 0 },
  ];
  it.each(cases)("$name", async ({ remote, editor, saved, status, text, pulled, pushes }) => {
    const rig = makeRig();
    const id = rig.service.links.get(PATH)!.draftId;
    if (remote !== null) rig.service.editRemotely(id, remote);
    if (saved !== undefined) rig.doc.text = rig.doc.savedText = saved;
    if (editor !== undefined) rig.doc.text = editor;
    await started(rig);
    const snapshot = rig.engine.getSnapshot();
    expect(snapshot.status.state).toBe(status);
    expect(rig.doc.text).toBe(text);
    expect(snapshot.pulledAt !== null).toBe(pulled);
    expect(rig.service.count("getDraft")).toBe(1);
    expect(rig.service.count("push")).toBe(pushes);
    if (pulled) expect(rig.doc.savedText).toBe(text);
  });

  it("a draft's text that reached the editor but not the file says so, and a later save syncs", async () => {
    const rig = makeRig();
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.editRemotely(id, "THEIRS\n");
    rig.doc.saveFails = true;
    await started(rig);
    expect(rig.doc.text).toBe("THEIRS\n");
    expect(rig.engine.getSnapshot().status).toMatchObject({ state: "error", message: UNSAVED_REMOTE });
    rig.doc.saveFails = false;
    typeAndSave(rig, "THEIRS\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.service.count("push")).toBe(0);
  });

  it("tells once that the record of links was unreadable and where it was kept", async () => {
    const rig = makeRig({ linked: false });
    rig.service.keptAsidePath = "/data/sync-links.corrupt.json";
    await started(rig);
    expect(rig.engine.getSnapshot().notice).toMatchObject({ kind: "error", message: keptAsideText("/data/sync-links.corrupt.json") });
    expect(keptAsideText("/x")).toContain("\u201c/x\u201d");
    rig.engine.setDocument(PATH, 2);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().notice).toBeNull();
  });

  it("clears the pulled mark when the writer types something else, and a pull's own save schedules no push", async () => {
    const rig = makeRig();
    rig.service.editRemotely(rig.service.links.get(PATH)!.draftId, "THEIRS\n");
    await started(rig);
    rig.engine.saved();
    await rig.clock.advance(5_000);
    expect(rig.service.count("push")).toBe(0);
    expect(rig.engine.getSnapshot().pulledAt).not.toBeNull();
    rig.doc.text = "THEIRS\nmore";
    rig.engine.edited();
    expect(rig.engine.getSnapshot().pulledAt).toBeNull();
  });

  it("pulls quietly into a clean script when the window comes to the front, no sooner than 15 s after the last ask", async () => {
    const rig = await started(makeRig());
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.editRemotely(id, "QUIET\n");
    rig.engine.setWindowVisible(true);
    await rig.engine.idle();
    expect(rig.service.count("getDraft")).toBe(1);
    await rig.clock.advance(15_000);
    rig.engine.windowFocused();
    await rig.engine.idle();
    await settle();
    expect(rig.service.count("getDraft")).toBe(2);
    expect(rig.doc.text).toBe("QUIET\n");
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    // Visible: the quiet timer asks again every minute; hidden: it stops.
    rig.service.editRemotely(id, "LATER\n");
    await rig.clock.advance(60_000);
    await rig.engine.idle();
    expect(rig.doc.text).toBe("LATER\n");
    rig.engine.setWindowVisible(false);
    const asked = rig.service.count("getDraft");
    await rig.clock.advance(600_000);
    expect(rig.service.count("getDraft")).toBe(asked);
  });
});

describe("failures", () => {
  it("retries offline failures after 5, 15, 60 and then every 300 seconds, and starts over after an answer", async () => {
    const rig = await started(makeRig());
    rig.service.down = { kind: "offline", message: "x" };
    typeAndSave(rig, BASE + "Offline.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().status.state).toBe("offline");
    const waits: number[] = [];
    for (let i = 0; i < 5; i += 1) {
      if (i === 4) rig.service.down = null;
      const [wait] = rig.clock.pending();
      waits.push(wait);
      await rig.clock.advance(wait - 1);
      const before = rig.service.calls.length;
      await rig.clock.advance(1);
      await rig.engine.idle();
      expect(rig.service.calls.length).toBeGreaterThan(before);
    }
    expect(waits).toEqual([5_000, 15_000, 60_000, 300_000, 300_000]);
    // The fifth retry found the service (a pull first, then the push).
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    rig.service.failNext("push", { kind: "offline", message: "x" });
    typeAndSave(rig, BASE + "Again.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.clock.pending()).toContain(5_000);
  });

  type FailureCase = { kind: string; extra?: object; status: string; stopped: boolean; retryMs: number | null; message?: string };
  const failures: FailureCase[] = [
    { kind: "offline", status: "offline", stopped: false, retryMs: 5_000 },
    { kind: "notConnected", status: "notConnected", stopped: true, retryMs: null },
    { kind: "updateRequired", extra: { minVersion: "2.0.0" }, status: "updateRequired", stopped: true, retryMs: null },
    { kind: "missing", status: "error", stopped: true, retryMs: null, message: "This draft was deleted on" },
    { kind: "throttled", extra: { retryAfter: 90 }, status: "error", stopped: false, retryMs: 90_000, message: "Busy. Syncing tries again in 2 minutes." },
    { kind: "throttled", extra: { retryAfter: 0 }, status: "error", stopped: false, retryMs: 1_000, message: "Busy. Syncing tries again in 1 minute." },
    { kind: "tooLarge", status: "error", stopped: false, retryMs: null, message: "This script is too large to sync." },
    { kind: "server", extra: { reference: "abcdef123456" }, status: "error", stopped: false, retryMs: null, message: "Busy." },
  ];
  it.each(failures)("a push failing with $kind ($extra)", async ({ kind, extra, status, stopped, retryMs, message }) => {
    const rig = await started(makeRig());
    rig.service.failNext("push", { kind, message: "Busy.", ...extra });
    typeAndSave(rig, BASE + "Failing.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    const snapshot = rig.engine.getSnapshot();
    expect(snapshot.status.state).toBe(status);
    expect(snapshot.failure?.kind).toBe(kind);
    expect(rig.engine.stop !== null).toBe(stopped);
    expect(rig.notConnected).toBe(kind === "notConnected" ? 1 : 0);
    if (message) expect(snapshot.status.state === "error" && snapshot.status.message).toContain(message);
    if (kind === "server") expect(snapshot.status.state === "error" && snapshot.status.reference).toBe("abcdef123456");
    expect(rig.clock.pending()).toEqual(retryMs === null ? [] : [retryMs]);
    // A stopped engine pushes nothing on the next save; Sync now clears the stop and asks first.
    typeAndSave(rig, BASE + "Later.\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    if (stopped) expect(rig.service.count("push")).toBe(1);
    await rig.engine.syncNow();
    if (kind !== "missing" && kind !== "notConnected" && kind !== "updateRequired") {
      expect(rig.engine.getSnapshot().status.state).toBe("synced");
    }
  });

  it("a quiet pull failing with a server error changes nothing visible and tries again after the next retry step", async () => {
    const rig = await started(makeRig());
    rig.engine.setWindowVisible(true);
    await rig.clock.advance(15_000);
    rig.service.failNext("getDraft", { kind: "server", message: "Oops.", reference: null });
    rig.engine.windowFocused();
    await rig.engine.idle();
    await settle();
    const snapshot = rig.engine.getSnapshot();
    expect(snapshot.status.state).toBe("synced");
    expect(snapshot.notice).toBeNull();
    expect(rig.service.count("getDraft")).toBe(2);
    await rig.clock.advance(5_000);
    await rig.engine.idle();
    expect(rig.service.count("getDraft")).toBe(3);
  });
});

describe("accounts", () => {
  it("another account makes the link unusable (foreign), no account makes it not connected (not foreign)", async () => {
    const rig = await started(makeRig());
    rig.engine.setAccount({ userId: "user-2" });
    await rig.engine.idle();
    expect(rig.engine.getSnapshot()).toMatchObject({ status: { state: "notConnected" }, foreign: true });
    rig.engine.setAccount(null);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot()).toMatchObject({ status: { state: "notConnected" }, foreign: false });
    rig.engine.setAccount(ACCOUNT);
    await rig.engine.idle();
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
  });

  it("a link made under another account stays not connected from the start", async () => {
    const rig = makeRig();
    const link = rig.service.links.get(PATH)!;
    rig.service.links.set(PATH, { ...link, userId: "someone-else" });
    await started(rig);
    expect(rig.engine.getSnapshot()).toMatchObject({ status: { state: "notConnected" }, foreign: true });
    expect(rig.service.count("getDraft")).toBe(0);
  });
});

describe("operations", () => {
  it("puts an unlinked script on the service as a new draft", async () => {
    const rig = await started(makeRig({ linked: false }));
    rig.doc.text = "Title: Pilot\n\nINT. HOUSE\n";
    expect(await linkNew(rig.engine, "Pilot")).toEqual({ ok: true, conflict: false });
    expect(rig.doc.saves).toBe(1);
    const link = rig.service.links.get(PATH)!;
    expect(rig.service.drafts.get(link.draftId)!.fountainSource).toBe("Title: Pilot\n\nINT. HOUSE\n");
    expect(link.syncedHash).toBe("hash:Title: Pilot\n\nINT. HOUSE\n");
    expect(rig.engine.getSnapshot().status).toMatchObject({ state: "synced", draftTitle: "Pilot" });
  });

  it("refuses to link an unsaved script or without an account", async () => {
    const unsaved = await started(makeRig({ path: null, linked: false }));
    expect(await linkNew(unsaved.engine, "X")).toEqual({ ok: false, message: "Save this script to a file before putting it on QuillFrame." });
    const rig = makeRig({ linked: false });
    rig.engine.setDocument(PATH, 1);
    await rig.engine.idle();
    expect(await linkNew(rig.engine, "X")).toEqual({ ok: false, message: "Connect to QuillFrame first." });
  });

  type MatchCase = { name: string; local: string; remote: string; result: object; state: string; hash: string; editor: string };
  const matches: MatchCase[] = [
    { name: "equal texts", local: "SAME\n", remote: "SAME\n", result: { ok: true, conflict: false }, state: "synced", hash: "hash:SAME\n", editor: "SAME\n" },
    { name: "a blank script", local: "  \n", remote: "THEIRS\n", result: { ok: true, conflict: false }, state: "synced", hash: "hash:THEIRS\n", editor: "THEIRS\n" },
    { name: "different texts", local: "MINE\n", remote: "THEIRS\n", result: { ok: true, conflict: true }, state: "conflict", hash: "", editor: "MINE\n" },
  ];
  it.each(matches)("matches $name to an existing draft", async ({ local, remote, result, state, hash, editor }) => {
    const rig = await started(makeRig({ text: local, linked: false }));
    const draft = rig.service.addDraft("Existing", remote);
    expect(await linkExisting(rig.engine, draft.id)).toEqual(result);
    expect(rig.engine.getSnapshot().status.state).toBe(state);
    expect(rig.service.links.get(PATH)!.syncedHash).toBe(hash);
    expect(rig.doc.text).toBe(editor);
    expect(rig.service.count("push")).toBe(0);
    expect(rig.engine.getSnapshot().pulledAt !== null).toBe(local.trim() === "");
  });

  async function inConflict() {
    const rig = makeRig({ text: "MINE\n" });
    const id = rig.service.links.get(PATH)!.draftId;
    rig.service.links.set(PATH, { ...rig.service.links.get(PATH)!, syncedHash: "hash:OLD\n" });
    rig.service.editRemotely(id, "THEIRS\n");
    await started(rig);
    expect(rig.engine.getSnapshot().status.state).toBe("conflict");
    return { rig, id };
  }

  it("keepMine sends this computer's text with the replaced text kept in history", async () => {
    const { rig, id } = await inConflict();
    const states: string[] = [];
    rig.engine.subscribe(() => states.push(rig.engine.getSnapshot().status.state));
    await resolve(rig.engine, "keepMine");
    expect(states).not.toContain("syncing");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe("MINE\n");
    expect(rig.service.calls.find((c) => c.method === "push")!.args[0]).toMatchObject({ snapshotReplaced: true });
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.engine.getSnapshot().notice?.message).toMatch(/^This computer's text is on QuillFrame\. What it replaced is kept in the draft's History on /);
  });

  it("keepTheirs saves this computer's text as a copy first, then brings the draft's text in", async () => {
    const { rig } = await inConflict();
    await resolve(rig.engine, "keepTheirs");
    expect(rig.service.copies).toHaveLength(1);
    expect(rig.service.copies[0].contents).toBe("MINE\n");
    expect(rig.service.copies[0].name).toMatch(/^Pilot \(this computer's copy \d{4}-\d\d-\d\d \d\d\.\d\d\)\.fountain$/);
    expect(rig.doc.savedText).toBe("THEIRS\n");
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.engine.getSnapshot().notice?.message).toBe(`This computer's text was saved as \u201c${rig.service.copies[0].name}\u201d, beside this script.`);
  });

  it("keepTheirs whose text cannot be saved to the file says so instead of changes to sync", async () => {
    const { rig } = await inConflict();
    rig.doc.saveFails = true;
    await resolve(rig.engine, "keepTheirs");
    expect(rig.doc.text).toBe("THEIRS\n");
    expect(rig.doc.savedText).toBe("MINE\n");
    expect(rig.engine.getSnapshot().status).toMatchObject({ state: "error", message: UNSAVED_REMOTE });
    expect(rig.engine.getSnapshot().notice?.message).toMatch(/The website's text is in the editor\. Save to write it to the file\.$/);
  });

  it("saveTheirsAsCopy keeps the website's text in a copy and sends this computer's", async () => {
    const { rig, id } = await inConflict();
    await resolve(rig.engine, "saveTheirsAsCopy");
    expect(rig.service.copies[0]).toMatchObject({ contents: "THEIRS\n" });
    expect(rig.service.copies[0].name).toContain("(QuillFrame copy ");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe("MINE\n");
    expect(rig.doc.savedText).toBe("MINE\n");
    expect(rig.engine.getSnapshot().notice?.message).toMatch(/^The website's text was saved as \u201c/);
  });

  it("keepTheirs with a failing copy changes nothing and says why", async () => {
    const { rig } = await inConflict();
    rig.service.failNext("saveCopy", { kind: "storage", message: "Disk full." });
    await resolve(rig.engine, "keepTheirs");
    expect(rig.doc.savedText).toBe("MINE\n");
    expect(rig.engine.getSnapshot().status.state).toBe("conflict");
    expect(rig.engine.getSnapshot().notice).toMatchObject({
      kind: "error",
      message: "This computer's text could not be saved as a copy, so nothing was changed. Disk full.",
    });
  });

  it.each([
    { choice: "keepMine" as const, failure: { kind: "server", message: "Busy.", reference: null } },
    { choice: "saveTheirsAsCopy" as const, failure: { kind: "offline", message: "x" } },
  ])("$choice whose push fails ($failure.kind) is not asked again: the next sync sends the chosen text", async ({ choice, failure }) => {
    const { rig, id } = await inConflict();
    rig.service.failNext("push", failure);
    await resolve(rig.engine, choice);
    expect(rig.engine.getSnapshot().status.state).not.toBe("conflict");
    await rig.engine.syncNow();
    await settle();
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
    expect(rig.service.drafts.get(id)!.fountainSource).toBe("MINE\n");
    const pushes = rig.service.calls.filter((c) => c.method === "push").map((c) => c.args[0]);
    expect(pushes).toHaveLength(2);
    expect(pushes[1]).toMatchObject({ fountainSource: "MINE\n", snapshotReplaced: true });
    expect(rig.service.copies).toHaveLength(choice === "keepMine" ? 0 : 1);
  });

  it("a file that holds the draft's text is never in conflict with it, whatever the editor holds unsaved", async () => {
    const rig = makeRig();
    const id = rig.service.links.get(PATH)!.draftId;
    // The draft's text reached the file, but the link never recorded it; the writer has typed since.
    rig.service.editRemotely(id, "THEIRS\n");
    rig.doc.savedText = "THEIRS\n";
    rig.doc.text = "THEIRS\nTYPING\n";
    await started(rig);
    expect(rig.engine.getSnapshot().status.state).not.toBe("conflict");
    expect(rig.service.links.get(PATH)).toMatchObject({ syncedHash: "hash:THEIRS\n", baseUpdatedAt: rig.service.drafts.get(id)!.updatedAt });
    typeAndSave(rig, "THEIRS\nTYPING\n");
    await rig.clock.advance(3_000);
    await rig.engine.idle();
    expect(rig.service.drafts.get(id)!.fountainSource).toBe("THEIRS\nTYPING\n");
    expect(rig.engine.getSnapshot().status.state).toBe("synced");
  });

  it("keepMine while the draft changed again ends in a new conflict with the newer draft", async () => {
    const { rig, id } = await inConflict();
    rig.service.editRemotely(id, "NEWER\n");
    await resolve(rig.engine, "keepMine");
    const status = rig.engine.getSnapshot().status;
    expect(status.state === "conflict" && status.theirs.fountainSource).toBe("NEWER\n");
    expect(rig.engine.getSnapshot().notice?.message).toBe("The draft changed again on QuillFrame. Choose again.");
  });

  it("opens a draft as a new file and links it; a kept unsaved script links nothing", async () => {
    const rig = await started(makeRig({ linked: false }));
    const draft = rig.service.addDraft("Act: One?", "REMOTE\n");
    const result = await openDraft(rig.engine, draft.id);
    expect(result).toEqual({ state: "opened", path: "/scripts/Act One.fountain" });
    expect(rig.service.links.get("/scripts/Act One.fountain")?.syncedHash).toBe("hash:REMOTE\n");

    const kept = await started(makeRig({ linked: false }));
    kept.doc.openDraftFile = async () => ({ state: "kept", path: "/scripts/X.fountain", name: "X.fountain" });
    const other = kept.service.addDraft("X", "R\n");
    expect(await openDraft(kept.engine, other.id)).toEqual({
      state: "failed",
      message:
        "The draft was saved as \u201cX.fountain\u201d, but it was not opened because this script has unsaved changes. Open it from the File menu, then choose its draft to sync it.",
      reference: null,
    });
    expect(kept.service.count("setLink")).toBe(0);
  });

  it("stops syncing, and keeps the link when the link store cannot be written", async () => {
    const rig = await started(makeRig());
    rig.service.failNext("removeLink", { kind: "storage", message: "Read-only folder." });
    await unlink(rig.engine);
    expect(rig.service.links.has(PATH)).toBe(true);
    expect(rig.engine.getSnapshot().notice).toMatchObject({ kind: "error", message: "Read-only folder." });
    await unlink(rig.engine);
    expect(rig.service.links.has(PATH)).toBe(false);
    expect(rig.engine.getSnapshot().status.state).toBe("unlinked");
  });
});

it("link records carry the account that made them", () => {
  const rig = makeRig();
  const draft = rig.service.addDraft("T", "x");
  expect(linkFor(draft, "x").userId).toBe(ACCOUNT.userId);
});
