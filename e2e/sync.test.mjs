// Draft sync end to end: the real test program's sync commands, sent from its page, against the fake web
// service (tools/fake-web-service/) on loopback, with the account linked through the program's own
// device link and its key in a real keyring.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { freshDataHome, launchApp, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { badge, checkInUntil, blurPage, clickBadge, dialog, editorText, openFile, readOnly, SCRIPT, syncComputers, TYPE_AT_END, waitBadge } from "./lib/syncComputers.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";
import { isAlive } from "./lib/session.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { approve } from "../tools/fake-web-service/routes/account.mjs";
import { draftControls } from "../tools/fake-web-service/routes/drafts.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const USER = { id: "user-7", email: "writer@example.com" };
const MALFORMED = "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9x";
const hash = (text) => createHash("sha256").update(text, "utf8").digest("hex");

let x;
let service;
let work;
let rig;
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
  work = mkdtempSync(join(tmpdir(), "qf-sync-"));
  rig = syncComputers({ display: x.display, service, work });
});
after(async () => {
  await service?.close();
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Starts the program over a fresh data folder with scripted dialogs; `body(p)` gets call(command, args),
// answer(...dialog answers), the data folder and the program.
async function withProgram(body) {
  const dataHome = freshDataHome();
  const answers = join(dataHome, "answers.jsonl");
  writeFileSync(answers, "");
  const app = await launchApp({ display: x.display, dataHome, env: { QF_TEST_DIALOGS: answers } });
  const p = {
    app,
    dataHome,
    docs: join(dataHome, "docs"),
    // The answer as the page reads it; parsed here from its text, so that the members keep their order.
    async call(command, args = {}) {
      const text = await app.driver.executeAsync(
        `const [command, args, done] = arguments;
         fetch('/__ipc/' + command, {method: 'POST', headers: {'content-type': 'application/json'}, body: JSON.stringify(args)})
           .then(r => r.text()).then(done, e => done(JSON.stringify({fetchFailed: String(e)})));`,
        [command, args],
      );
      return JSON.parse(text);
    },
    answer(...lines) {
      for (const line of lines) writeFileSync(answers, JSON.stringify(line) + "\n", { flag: "a" });
    },
    // Saves a new file through Save As (so the program has saved it) and answers its path.
    async saveAs(name, contents) {
      const path = join(p.docs, name);
      p.answer({ answer: path, expect: "save" });
      const saved = await p.call("save_file_as", { contents, suggestedName: name });
      assert.ok(saved.ok, JSON.stringify(saved));
      return path;
    },
  };
  mkdirSync(p.docs);
  try {
    await waitForFirstScript(app);
    return await body(p);
  } finally {
    await app.close({ keepData: false });
  }
}

// Links the program to the account through its own device link.
async function link(p) {
  const started = await p.call("account_connect_start");
  assert.ok(started.ok, JSON.stringify(started));
  approve(service.state, started.ok.userCode, USER);
  assert.equal((await p.call("account_connect_poll")).ok?.state, "connected");
}
const seed = (text) => draftControls["seed-draft"](service.state, { draft: { title: "Pilot", fountain_source: text }, userId: USER.id });
const linkRecord = (draftId, syncedHash, linkedAt = "2026-01-01T00:00:00Z") => ({
  draftId,
  draftTitle: "Pilot",
  userId: USER.id,
  baseUpdatedAt: "2026-01-01T00:00:01.000Z",
  syncedHash,
  linkedAt,
});
const draftRequests = () => service.requests.filter((r) => r.path.startsWith("/drafts"));

describe("draft sync", () => {
  it("pushes: stored, a stale push answered with the newer draft, a settled conflict stored as a replaced snapshot", async () => {
    service.reset();
    await withProgram(async (p) => {
      await link(p);
      const draft = seed("INT. HOUSE - DAY\n");
      const got = await p.call("sync_get_draft", { id: draft.id });
      assert.deepEqual(Object.keys(got.ok), ["id", "title", "logline", "status", "createdAt", "updatedAt", "fountainSource"]);

      const stored = await p.call("sync_push", {
        request: { id: draft.id, fountainSource: "INT. HOUSE - NIGHT\n", baseUpdatedAt: got.ok.updatedAt },
      });
      assert.equal(stored.ok?.state, "stored", JSON.stringify(stored));
      assert.equal(service.state.drafts.get(draft.id).fountain_source, "INT. HOUSE - NIGHT\n");
      assert.equal(service.requestsTo("PUT", `/drafts/${draft.id}/source`)[0].headers.authorization.startsWith("Bearer "), true);

      const stale = await p.call("sync_push", {
        request: { id: draft.id, fountainSource: "mine", baseUpdatedAt: got.ok.updatedAt, snapshotReplaced: false },
      });
      assert.equal(stale.ok?.state, "conflict");
      assert.equal(stale.ok.draft.fountainSource, "INT. HOUSE - NIGHT\n");
      assert.equal(stale.ok.draft.updatedAt, stored.ok.draft.updatedAt);
      assert.equal(service.requestsTo("PUT", `/drafts/${draft.id}/source`)[1].json.snapshot_replaced, undefined);

      const settled = await p.call("sync_push", {
        request: { id: draft.id, fountainSource: "mine", baseUpdatedAt: stale.ok.draft.updatedAt, snapshotReplaced: true },
      });
      assert.equal(settled.ok?.state, "stored");
      assert.deepEqual(service.state.drafts.get(draft.id).snapshots, [stale.ok.draft.fountainSource]);
      assert.equal(service.state.drafts.get(draft.id).fountain_source, "mine");
    });
  });

  it("refuses without a request: malformed ids, texts over the limit", async () => {
    service.reset();
    await withProgram(async (p) => {
      await link(p);
      const before = draftRequests().length;
      const missing = { kind: "missing", message: "That draft is no longer on QuillFrame." };
      assert.deepEqual(await p.call("sync_get_draft", { id: MALFORMED }), { err: missing });
      assert.deepEqual(
        await p.call("sync_push", { request: { id: "../../me", fountainSource: "x", baseUpdatedAt: "t" } }),
        { err: missing },
      );
      assert.deepEqual(await p.call("sync_session_check_in", { id: MALFORMED, wantsEdit: true, takeOver: false }), { err: missing });
      assert.deepEqual(await p.call("sync_session_leave", { id: MALFORMED }), { err: missing });
      const tooLarge = { kind: "tooLarge", message: "This script is too large to sync." };
      const over = "a".repeat(900_001);
      assert.deepEqual(
        await p.call("sync_push", { request: { id: seed("x").id, fountainSource: over, baseUpdatedAt: "t" } }),
        { err: tooLarge },
      );
      assert.deepEqual(await p.call("sync_create_draft", { draft: { title: "Big", fountainSource: over } }), { err: tooLarge });
      assert.equal(draftRequests().length, before);
      const log = p.app.log();
      assert.match(log, /\[WARN\] sync: get draft failed: draft not found\n/);
      assert.match(log, /\[WARN\] sync: push failed: too large\n/);
    });
  });

  it("keeps links to files the program saved, approves only existing script files, and never saves a draft over unsynced changes", async () => {
    service.reset();
    await withProgram(async (p) => {
      const stranger = join(p.docs, "never-opened.fountain");
      writeFileSync(stranger, "x");
      const refused = await p.call("sync_link_set", { path: stranger, link: linkRecord(seed("x").id, "") });
      assert.deepEqual(refused, { err: { kind: "storage", message: "Only a script the app has opened can sync with a draft." } });
      const linksFile = join(p.dataHome, "com.quillframe.writer", "sync-links.json");
      assert.equal(existsSync(linksFile), false);

      const script = await p.saveAs("Pilot.fountain", "FADE IN:\n");
      const notes = await p.saveAs("notes.md", "notes");
      const gone = await p.saveAs("gone.fountain", "gone");
      const draftId = seed("FADE IN:\n").id;
      for (const [path, at] of [[script, "2026-03-01"], [notes, "2026-02-01"], [gone, "2026-01-01"]])
        assert.deepEqual(await p.call("sync_link_set", { path, link: linkRecord(draftId, hash("edited"), at) }), { ok: null });
      assert.equal(statSync(linksFile).mode & 0o777, 0o600);
      rmSync(gone);

      const paired = await p.call("sync_paired_files", { draftIds: [draftId, "no-such-draft"] });
      assert.deepEqual(paired.ok, {
        [draftId]: [
          { path: script, name: "Pilot.fountain", exists: true },
          { path: notes, name: "notes.md", exists: true },
        ],
      });

      // The linked script was edited since its last sync: a draft is not saved over it.
      p.answer({ answer: script, expect: "save" });
      const blocked = await p.call("sync_save_draft_as", { suggestedName: "a/b/Pilot.fountain", contents: "THEIRS" });
      assert.deepEqual(blocked, {
        err: {
          kind: "storage",
          message: "That file has changes that have not gone up to QuillFrame yet. Open it and sync it first, or choose another name.",
        },
      });
      assert.equal(readFileSync(script, "utf8"), "FADE IN:\n");
      assert.ok((await p.call("sync_link_get", { path: script })).ok);
      assert.match(p.app.log(), /\[WARN\] sync: save draft to a file failed: storage\n/);

      // Once the link's hash is the file's text, the draft replaces it and the link goes.
      await p.call("sync_link_set", { path: script, link: linkRecord(draftId, hash("FADE IN:\n")) });
      p.answer({ answer: script, expect: "save" });
      const saved = await p.call("sync_save_draft_as", { suggestedName: "Pilot.fountain", contents: "THEIRS" });
      assert.equal(saved.ok?.name, "Pilot.fountain", JSON.stringify(saved));
      assert.equal(readFileSync(script, "utf8"), "THEIRS");
      assert.deepEqual(await p.call("sync_link_get", { path: script }), { ok: null });
    });
  });

  it("sync_paired_files makes only existing script files openable", async () => {
    service.reset();
    await withProgram(async (p) => {
      const draftId = seed("x").id;
      const script = join(p.docs, "Found.FOUNTAIN");
      const notes = join(p.docs, "found.md");
      writeFileSync(script, "x");
      writeFileSync(notes, "x");
      // Links written by an earlier run: this run has opened neither file.
      const key = (path) => path;
      writeFileSync(
        join(p.dataHome, "com.quillframe.writer", "sync-links.json"),
        JSON.stringify({ version: 1, links: { [key(script)]: linkRecord(draftId, ""), [key(notes)]: linkRecord(draftId, "") } }),
      );
      const refusedBefore = await p.call("open_recent_file", { path: script });
      assert.ok("err" in refusedBefore, JSON.stringify(refusedBefore));
      const paired = await p.call("sync_paired_files", { draftIds: [draftId] });
      assert.equal(paired.ok[draftId].length, 2);
      assert.equal((await p.call("open_recent_file", { path: script })).ok?.contents, "x");
      assert.ok("err" in (await p.call("open_recent_file", { path: notes })));
    });
  });

  it("exit with a joined session ends in about 1.5 s with status 0 when the service never answers the leave", async () => {
    service.reset();
    await withProgram(async (p) => {
      await link(p);
      const draft = seed("x");
      const joined = await p.call("sync_session_check_in", { id: draft.id, wantsEdit: true, takeOver: false });
      assert.equal(joined.ok?.lock?.mine, true, JSON.stringify(joined));
      service.script("DELETE /drafts/{id}/session", { hang: true });
      const begun = Date.now();
      await p.app.driver
        .execute(`fetch('/__ipc/quit', {method: 'POST', headers: {'content-type': 'application/json'}, body: '{}'}); return true;`)
        .catch(() => undefined);
      await waitFor(() => !isAlive(p.app.pid), { timeoutMs: 19_000, what: "the program to end" });
      const took = Date.now() - begun;
      // At least the 1.5 s wait for the leave; the program's own ending, which a loaded machine stretches,
      // after it. A quit that waited for the hanging request would take its 20 s.
      assert.ok(took >= 1400 && took < 15_000, `the program took ${took} ms to end`);
      assert.equal(await waitFor(() => p.app.status() !== null && String(p.app.status()), { what: "the exit status" }), "0");
      assert.equal(service.requestsTo("DELETE", `/drafts/${draft.id}/session`).length, 1);
      assert.match(
        p.app.log(),
        /\]\[quillframe_writer_lib::sync\]\[INFO\] sync: leaving sessions took too long, the server will let them lapse\n/,
      );
    });
  });
});

describe("a saved change reaches the service before its file closes (two computers)", () => {
  const PUSH = "PUT /drafts/{id}/source";
  const CONFLICT = "desktop-sync-conflict-title";
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  // In step with the draft: synced, or read-only while the other computer (whose window got the focus) edits.
  const inStep = async (app) => {
    const label = await badge(app);
    return ["Synced", "Updated from QuillFrame"].includes(label) || (label?.startsWith("Being edited on ") ?? false);
  };
  const ended = (app, what) => waitFor(() => !app.running() && app.status() !== null, { timeoutMs: 30_000, what });

  /** `app` holds the draft's editing lock and its script is editable, the other window (if it runs) behind. */
  async function holdsLock(app, other, key) {
    if (other.running()) await blurPage(other);
    await checkInUntil(
      app,
      async () => {
        if ((await badge(app))?.startsWith("Being edited on ")) await clickBadge(app);
        const draftId = [...service.state.drafts.keys()][0];
        return service.state.sessions.get(draftId)?.holder === key && !(await readOnly(app));
      },
      "the writer holding the editing lock",
    );
  }

  /** B types `line` at the end and saves through File › Save, its window in front; answers the saved text. */
  async function typeAndSave(b, path, line) {
    await b.driver.execute(TYPE_AT_END, [line]);
    await rig.frontWindow(b);
    await chooseMenu(b, "File", "Save");
    const saved = await editorText(b);
    await waitFor(() => readFileSync(path, "utf8") === saved, { timeoutMs: 15_000, what: "B's save on disk" });
    return saved;
  }

  it("Ctrl+Q 190 ms after a save sends it before the program ends; A writes on it, and B's next start meets no conflict", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "quit");
      const [keyA, keyB] = [...service.state.keys.keys()];
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, keyB);
      const saved = await typeAndSave(b, pathB, "\nB types a line and quits.\n");
      await sleep(190);
      await rig.pressQuit();
      await ended(b, "B to quit");
      assert.equal(b.status(), 0, b.output());
      assert.equal(service.requestsTo("PUT", `/drafts/${draftId}/source`).at(-1)?.json.fountain_source, saved);
      assert.equal(draft().fountain_source, saved);
      assert.deepEqual(dialogsB.transcript().filter((d) => d.dialog === "message"), [], "nothing left to tell at quit");

      // A takes the line in, takes over and writes on it.
      await holdsLock(a, b, keyA);
      await waitFor(async () => (await editorText(a)) === saved, { timeoutMs: 30_000, what: "B's line on A" });
      await a.driver.execute(TYPE_AT_END, ["\nA writes after B quit.\n"]);
      await chooseMenu(a, "File", "Save");
      const written = await waitFor(async () => ((await editorText(a)) === draft().fountain_source && draft().fountain_source !== saved ? draft().fountain_source : null), {
        timeoutMs: 15_000,
        what: "A's line in the draft",
      });

      const again = await computers.crash(1);
      await waitFor(async () => (await editorText(again).catch(() => null)) === written && (await inStep(again)), {
        timeoutMs: 30_000,
        what: "B started again with A's line",
      });
      assert.equal(await dialog(again, CONFLICT), null);
      assert.equal(readFileSync(pathB, "utf8"), written);
    });
  });

  it("File › Open… of another script 300 ms after a save sends the saved one; opened again it is in step without a push", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "switch");
      const other = join(work, "b-other.fountain");
      writeFileSync(other, "INT. ELSEWHERE - DAY\n");
      const draft = () => service.state.drafts.get(draftId);
      const pushes = () => service.requestsTo("PUT", `/drafts/${draftId}/source`).length;
      await holdsLock(b, a, [...service.state.keys.keys()][1]);
      const saved = await typeAndSave(b, pathB, "\nB types a line and opens another script.\n");
      dialogsB.answer({ answer: other, expect: "open" });
      await sleep(300);
      await chooseMenu(b, "File", "Open…");
      await waitFor(async () => (await editorText(b)) === "INT. ELSEWHERE - DAY\n", { timeoutMs: 15_000, what: "the other script open on B" });
      await waitFor(() => draft().fountain_source === saved, { timeoutMs: 15_000, what: "the saved script's line in the draft" });
      // The open script is not on QuillFrame, and says so.
      assert.equal(await badge(b), "Not on QuillFrame");

      const sent = pushes();
      await openFile(b, dialogsB, pathB);
      await waitBadge(b, "Synced");
      assert.equal(pushes(), sent);
      assert.equal(await dialog(b, CONFLICT), null);
    });
  });

  it("the service out of reach at quit: the quit says the save goes up at the next start, and that start sends it without a conflict", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "unreachable");
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, [...service.state.keys.keys()][1]);
      const saved = await typeAndSave(b, pathB, "\nB types a line while the service is out of reach.\n");
      service.script(PUSH, { refuse: true });
      dialogsB.answer({ answer: true, expect: "message" });
      await sleep(190);
      await rig.pressQuit();
      await ended(b, "B to quit after telling");
      assert.equal(b.status(), 0, b.output());
      const told = dialogsB.transcript().filter((d) => d.dialog === "message");
      assert.equal(told.length, 1, JSON.stringify(told));
      assert.equal(told[0].title, "Not on QuillFrame yet");
      assert.match(told[0].text, /\u201cb-unreachable\.fountain\u201d has not reached QuillFrame yet\. It goes up at the next start of QuillFrame Writer/);
      assert.deepEqual([told[0].okLabel, told[0].cancelLabel], ["Quit", "Keep open"]);
      assert.ok(service.requestsTo("PUT", `/drafts/${draftId}/source`).length >= 1, "the quit tried to send the save");
      assert.equal(draft().fountain_source, SCRIPT);

      service.unscript(PUSH);
      const again = await computers.crash(1);
      await waitFor(() => draft().fountain_source === saved, { timeoutMs: 30_000, what: "B's save in the draft after its start" });
      await waitFor(() => inStep(again), { timeoutMs: 30_000, what: "B in step after its start" });
      assert.equal(await dialog(again, CONFLICT), null);
      assert.equal(await editorText(again), saved);
    });
  });

  it("a save left unsent by File › Open… of another script and a quit goes up at the next start, which opens the other script", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "switch-quit");
      const other = join(work, "b-switch-quit-other.fountain");
      writeFileSync(other, "INT. ELSEWHERE - DAY\n");
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, [...service.state.keys.keys()][1]);
      const saved = await typeAndSave(b, pathB, "\nB types a line, opens another script and quits.\n");
      service.script(PUSH, { refuse: true });
      dialogsB.answer({ answer: other, expect: "open" });
      await chooseMenu(b, "File", "Open…");
      await waitFor(async () => (await editorText(b)) === "INT. ELSEWHERE - DAY\n", { timeoutMs: 15_000, what: "the other script open on B" });
      dialogsB.answer({ answer: true, expect: "message" });
      await rig.pressQuit();
      await ended(b, "B to quit after telling");
      const told = dialogsB.transcript().filter((d) => d.dialog === "message");
      assert.equal(told.length, 1, JSON.stringify(told));
      assert.match(told[0].text, /\u201cb-switch-quit\.fountain\u201d has not reached QuillFrame yet\. It goes up at the next start of QuillFrame Writer/);
      assert.equal(draft().fountain_source, SCRIPT);

      // The next start reopens the other script, the last one open: the first one's save goes up all the same.
      service.unscript(PUSH);
      const again = await computers.crash(1);
      await waitFor(async () => (await editorText(again)) === "INT. ELSEWHERE - DAY\n", { timeoutMs: 30_000, what: "the other script reopened" });
      await waitFor(() => draft().fountain_source === saved, { timeoutMs: 30_000, what: "the first script's save in the draft after the start" });
      const pushes = service.requestsTo("PUT", `/drafts/${draftId}/source`).length;
      // Opened again, the first script is in step: no push, no question.
      await openFile(again, computers.dialogs[1], pathB);
      await waitFor(() => inStep(again), { timeoutMs: 30_000, what: "the first script in step" });
      assert.equal(await dialog(again, CONFLICT), null);
      assert.equal(service.requestsTo("PUT", `/drafts/${draftId}/source`).length, pushes);
      assert.equal(readFileSync(pathB, "utf8"), saved);
    });
  });

  it("a push the service stores after the quit, then A writes on it: B's next start asks nothing and takes A's line with its own", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "late");
      const [keyA, keyB] = [...service.state.keys.keys()];
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, keyB);
      // The service does the push's work long after the quit stopped waiting for its answer.
      service.script(PUSH, { pass: true, delayMs: 9_000 }, { times: 1 });
      const saved = await typeAndSave(b, pathB, "\nB types a line; the service stores it late.\n");
      dialogsB.answer({ answer: true, expect: "message" });
      await sleep(190);
      await rig.pressQuit();
      await ended(b, "B to quit after telling");
      assert.equal(dialogsB.transcript().filter((d) => d.dialog === "message").length, 1);
      await waitFor(() => draft().fountain_source === saved, { timeoutMs: 30_000, what: "B's late push stored" });

      await holdsLock(a, b, keyA);
      await waitFor(async () => (await editorText(a)) === saved, { timeoutMs: 30_000, what: "B's line on A" });
      await a.driver.execute(TYPE_AT_END, ["\nA writes after B's late push.\n"]);
      await chooseMenu(a, "File", "Save");
      const written = await waitFor(async () => ((await editorText(a)) === draft().fountain_source && draft().fountain_source !== saved ? draft().fountain_source : null), {
        timeoutMs: 15_000,
        what: "A's line in the draft",
      });
      const stamp = draft().updated_at;

      const again = await computers.crash(1);
      await waitFor(async () => (await editorText(again).catch(() => null)) === written && (await inStep(again)), { timeoutMs: 30_000, what: "B started with A's line" });
      assert.equal(await dialog(again, CONFLICT), null);
      assert.equal(readFileSync(pathB, "utf8"), written);
      assert.ok(written.includes("B types a line; the service stores it late."));
      assert.equal(draft().fountain_source, written);
      assert.equal(draft().updated_at, stamp, "nothing of B's went up over A's text");
    });
  });

  it("a push that never arrived, then A writes on the older text: B's next start asks which text to keep", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "lost");
      const [keyA, keyB] = [...service.state.keys.keys()];
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, keyB);
      service.script(PUSH, { refuse: true }, { times: 1 });
      const saved = await typeAndSave(b, pathB, "\nB types a line that never arrives.\n");
      dialogsB.answer({ answer: true, expect: "message" });
      await sleep(190);
      await rig.pressQuit();
      await ended(b, "B to quit after telling");
      assert.equal(draft().fountain_source, SCRIPT);

      await holdsLock(a, b, keyA);
      await a.driver.execute(TYPE_AT_END, ["\nA writes on the older text.\n"]);
      await chooseMenu(a, "File", "Save");
      const written = await waitFor(async () => ((await editorText(a)) === draft().fountain_source && draft().fountain_source !== SCRIPT ? draft().fountain_source : null), {
        timeoutMs: 15_000,
        what: "A's line in the draft",
      });

      const again = await computers.crash(1);
      await waitFor(() => dialog(again, CONFLICT), { timeoutMs: 30_000, what: "the question on B" });
      assert.equal(readFileSync(pathB, "utf8"), saved);
      assert.equal(draft().fountain_source, written);
    });
  });

  it("killed while a closed script's save hangs on its way up: the next start, on the other script, sends it", async () => {
    service.reset();
    await rig.withTwoComputers(async (two) => {
      const { a, b, computers, dialogsB } = two;
      const { pathB, draftId } = await rig.shared(two, "killed");
      const other = join(work, "b-killed-other.fountain");
      writeFileSync(other, "INT. ELSEWHERE - DAY\n");
      const draft = () => service.state.drafts.get(draftId);
      await holdsLock(b, a, [...service.state.keys.keys()][1]);
      const saved = await typeAndSave(b, pathB, "\nB types a line, opens another script and is killed.\n");
      service.script(PUSH, { hang: true }, { times: 1 });
      dialogsB.answer({ answer: other, expect: "open" });
      await chooseMenu(b, "File", "Open…");
      await waitFor(async () => (await editorText(b)) === "INT. ELSEWHERE - DAY\n", { timeoutMs: 15_000, what: "the other script open on B" });
      await waitFor(() => service.requestsTo("PUT", `/drafts/${draftId}/source`).length > 0, { timeoutMs: 15_000, what: "the closed script's push" });

      const again = await computers.crash(1);
      await waitFor(async () => (await editorText(again).catch(() => null)) === "INT. ELSEWHERE - DAY\n", { timeoutMs: 30_000, what: "the other script reopened" });
      await waitFor(() => draft().fountain_source === saved, { timeoutMs: 30_000, what: "the first script's save in the draft after the start" });
    });
  });
});
