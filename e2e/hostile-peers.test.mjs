// A broken or hostile web service against the real test program: the fake service (tools/fake-web-service/)
// answers each route as the table says, the program's page sends the command, and the program must give
// the answer of the table, stay running, and spend memory bounded by the route's largest legal answer.
// Each row prints the program's answer, the time it took and the peak memory it added; the table is also
// written to e2e/artifacts/hostile-peers.json.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { freshDataHome, launchApp, startDisplay, waitFor, waitForFirstScript } from "./lib/launcher.mjs";
import { resetPeakMemory, statusKiB } from "./lib/program.mjs";
import { startFakeWebService } from "../tools/fake-web-service/service.mjs";
import { approve } from "../tools/fake-web-service/routes/account.mjs";
import { draftControls } from "../tools/fake-web-service/routes/drafts.mjs";

const fixtures = resolve("build/test-fixtures/web-service");
const port = Number(readFileSync(join(fixtures, "port"), "utf8"));
const USER = { id: "user-7", email: "writer@example.com" };
const KiB = 1024;
const MiB = 1024 * KiB;
// The largest legal answer of each route (the program's own limits: a draft of 900,000 UTF-16 units
// escaped as \uXXXX with its record, a list of 10,000 summaries, a session state, a small answer).
const LIMIT = { draft: 900_000 * 6 + 64 * KiB, list: 10_000 * KiB, session: 256 * KiB, small: 64 * KiB };
const UNREADABLE = { kind: "server", message: "QuillFrame answered in a way this version does not understand.", reference: null };
const ACCOUNT_MALFORMED = { kind: "server", message: "QuillFrame answered in a way this version does not understand.", reference: null };

let x;
let service;
const rows = [];
before(async () => {
  x = await startDisplay();
  service = await startFakeWebService({ dir: fixtures, port });
});
after(async () => {
  await service?.close();
  await x?.stop();
  if (rows.length) {
    mkdirSync("e2e/artifacts", { recursive: true });
    writeFileSync("e2e/artifacts/hostile-peers.json", JSON.stringify(rows, null, 2) + "\n");
  }
});

async function withProgram(body) {
  const dataHome = freshDataHome();
  const app = await launchApp({ display: x.display, dataHome });
  const call = async (command, args = {}) =>
    JSON.parse(
      await app.driver.executeAsync(
        `const [command, args, done] = arguments;
         fetch('/__ipc/' + command, {method: 'POST', headers: {'content-type': 'application/json'}, body: JSON.stringify(args)})
           .then(r => r.text()).then(done, e => done(JSON.stringify({fetchFailed: String(e)})));`,
        [command, args],
      ),
    );
  try {
    await waitForFirstScript(app);
    return await body({ app, call });
  } finally {
    await app.close({ keepData: false });
  }
}

async function link(call) {
  const started = await call("account_connect_start");
  assert.ok(started.ok, JSON.stringify(started));
  approve(service.state, started.ok.userCode, USER);
  assert.equal((await call("account_connect_poll")).ok?.state, "connected");
}

const seed = (text) => draftControls["seed-draft"](service.state, { draft: { title: "Pilot", fountain_source: text }, userId: USER.id });

// One row: scripts the route's answer, sends the command, and measures the answer, the time and the
// peak memory (VmHWM) above the resident size at the start. The same command with a well-formed answer,
// three times first, gives the row's reference (what any call costs here: TLS, buffers, the page's
// reply); the hostile answer may add at most three times the route's largest legal body on top of it,
// plus a fixed allowance for the allocator (a worker thread's first use of its own malloc arena touches
// a few MiB at unforeseeable moments, whatever the answer).
const ALLOCATOR_SLACK_KiB = 8 * 1024;
async function row({ app, call }, { what, route, answer, command, args, limit, expect, reference }) {
  const measure = async (scripted) => {
    service.script(route, scripted, { times: 1 });
    const startKiB = statusKiB(app.pid, "VmRSS");
    resetPeakMemory(app.pid);
    const begun = Date.now();
    const got = await call(command, args);
    const ms = Date.now() - begun;
    const peakKiB = Math.max(0, statusKiB(app.pid, "VmHWM") - startKiB);
    service.unscript(route);
    return { got, ms, peakKiB };
  };
  const base = { peakKiB: 0 };
  for (let i = 0; i < 3; i += 1) base.peakKiB = Math.max(base.peakKiB, (await measure(reference)).peakKiB);
  const hostile = await measure(answer);
  const running = app.running() && app.status() === null;
  const entry = {
    what,
    route,
    answer: JSON.stringify(hostile.got).slice(0, 160),
    ms: hostile.ms,
    peakKiB: hostile.peakKiB,
    referencePeakKiB: base.peakKiB,
    routeLimitKiB: Math.round(limit / KiB),
    running,
  };
  rows.push(entry);
  console.log(
    `${what.padEnd(46)} ${String(hostile.ms).padStart(6)} ms  peak +${String(hostile.peakKiB).padStart(7)} KiB ` +
      `(reference +${base.peakKiB} KiB, limit ${entry.routeLimitKiB} KiB)  running: ${running}  → ${entry.answer}`,
  );
  expect(hostile.got);
  assert.ok(running, `${what}: the program is still running`);
  assert.ok(
    hostile.peakKiB <= base.peakKiB + (3 * limit) / KiB + ALLOCATOR_SLACK_KiB,
    `${what}: the peak memory added (${hostile.peakKiB} KiB) stays within 3 times the route's limit above the reference (${base.peakKiB} KiB)`,
  );
  assert.ok(hostile.ms < 20_000 + 10_000, `${what}: the answer came within the request's bound (${hostile.ms} ms)`);
}

const huge = (head, tail, bytes, announce = false) => ({ status: 200, stream: { head, fill: "x", tail, bytes, announce } });
const isErr = (err) => (got) => assert.deepEqual(got, { err }, JSON.stringify(got).slice(0, 300));

describe("a hostile web service", () => {
  it("each answer of the table ends in bounded time and memory with its answer, and the program keeps running", async () => {
    await withProgram(async (p) => {
      await link(p.call);
      const draft = seed("INT. HOUSE - DAY\n");
      const id = draft.id;
      const record = (more = {}) => ({
        id,
        title: "Pilot",
        logline: null,
        status: "draft",
        created_at: draft.created_at ?? "2026-01-01T00:00:00Z",
        updated_at: draft.updated_at ?? "2026-01-01T00:00:01Z",
        ...more,
      });
      const legalDraft = { status: 200, body: { draft: record({ fountain_source: "INT. HOUSE - DAY\n" }) } };
      const legalList = { status: 200, body: { drafts: [record()] } };
      const legalSession = { status: 200, body: { updated_at: "2026-01-01T00:00:00Z", lock: null, others: [] } };
      const raw = (text, status = 200) => ({ status, body: text, headers: { "content-type": "application/json" } });
      const get = { command: "sync_get_draft", args: { id }, route: `GET /drafts/${id}`, limit: LIMIT.draft, reference: legalDraft };
      const list = { command: "sync_list_drafts", args: {}, route: "GET /drafts", limit: LIMIT.list, reference: legalList };
      const push = {
        command: "sync_push",
        args: { request: { id, fountainSource: "mine", baseUpdatedAt: "2026-01-01T00:00:00Z" } },
        route: `PUT /drafts/${id}/source`,
        limit: LIMIT.draft,
        reference: { status: 409, body: { draft: record({ fountain_source: "theirs" }) } },
      };
      const session = {
        command: "sync_session_check_in",
        args: { id, wantsEdit: true, takeOver: false },
        route: `POST /drafts/${id}/session`,
        limit: LIMIT.session,
        reference: legalSession,
      };
      const draftText = (text) => `{"draft":{"id":"${id}","title":"Pilot","logline":null,"status":"draft","created_at":"c","updated_at":"u","fountain_source":${text}}}`;

      const table = [
        // Bodies past the route's limit: not read on, the answer one this version cannot read.
        { what: "2 GB drafts list, fast, not announced", ...list, answer: huge('{"drafts":["', '"]}', 2 ** 31), expect: isErr(UNREADABLE) },
        { what: "81 MB list of 1,000,000 drafts", ...list,
          answer: { status: 200, stream: { head: '{"drafts":[', fill: `{"id":"${id}","title":"T","logline":null,"status":"draft","created_at":"c","updated_at":"u"},`, tail: "{}]}", bytes: 81 * MiB, announce: true } },
          expect: isErr(UNREADABLE) },
        { what: "100 MB draft text", ...get, answer: huge(draftText('"').slice(0, -3), '"}}', 100 * MiB, true), expect: isErr(UNREADABLE) },
        { what: "draft one byte past its limit, not announced", ...get, answer: huge(draftText('"').slice(0, -3), '"}}', LIMIT.draft + 1), expect: isErr(UNREADABLE) },
        { what: "100 MB conflict answer to a push", ...push, answer: { ...huge(draftText('"').slice(0, -3), '"}}', 100 * MiB), status: 409 }, expect: isErr(UNREADABLE) },
        { what: "64 MB session state", ...session, answer: huge('{"updated_at":"', '","lock":null,"others":[]}', 64 * MiB), expect: isErr(UNREADABLE) },
        // Members named twice: the whole answer is unreadable.
        { what: "fountain_source twice in a draft", ...get, answer: raw(draftText('"a","fountain_source":"b"')), expect: isErr(UNREADABLE) },
        { what: "fountain_source twice in a 409 conflict", ...push, answer: raw(draftText('"a","fountain_source":"b"'), 409), expect: isErr(UNREADABLE) },
        { what: "draft twice", ...get, answer: raw(`{"draft":null,${draftText('"a"').slice(1)}`), expect: isErr(UNREADABLE) },
        { what: "id twice in a list entry", ...list, answer: raw(`{"drafts":[{"id":"x",${JSON.stringify(record()).slice(1)}]}`), expect: isErr(UNREADABLE) },
        { what: "title twice", ...get, answer: raw(draftText('"a","title":"Other"')), expect: isErr(UNREADABLE) },
        { what: "drafts twice", ...list, answer: raw(`{"drafts":[],"drafts":[${JSON.stringify(record())}]}`), expect: isErr(UNREADABLE) },
        { what: "updated_at twice in a session state", ...session,
          answer: raw('{"updated_at":"2026-01-01T00:00:00Z","lock":null,"others":[],"updated_at":"2027-01-01T00:00:00Z"}'), expect: isErr(UNREADABLE) },
        // Valid JSON a strict reader would choke on: an ignored member never fails, a lone surrogate reads as U+FFFD.
        { what: "a lone surrogate in a draft's text", ...get, answer: raw(draftText('"INT. \\ud800 HOUSE"')),
          expect: (got) => assert.equal(got.ok?.fountainSource, "INT. \ufffd HOUSE", JSON.stringify(got)) },
        { what: "1e999 in a member the rules ignore", ...get, answer: raw(draftText('"INT. HOUSE","word_count":1e999')),
          expect: (got) => assert.equal(got.ok?.fountainSource, "INT. HOUSE", JSON.stringify(got)) },
      ];
      for (const entry of table) await row(p, entry);
    });
  });

  it("a link answer with an odd key or user record is refused and the link stays pending", async () => {
    await withProgram(async (p) => {
      const started = await p.call("account_connect_start");
      assert.ok(started.ok, JSON.stringify(started));
      const answer = (key, user = USER) => ({ status: 200, body: { api_key: key, user } });
      const poll = { command: "account_connect_poll", args: {}, route: "POST /link/poll", limit: LIMIT.small,
        reference: { status: 400, body: { error: "authorization_pending" } } };
      const table = [
        { what: "a key with a line break", answer: answer("qfk_abc\r\nX-Evil: 1") },
        { what: "a 4 MB key", answer: answer("qfk_" + "k".repeat(4 * MiB)) },
        { what: "a 10 MB e-mail", answer: answer("qfk_abc", { id: "u", email: "e".repeat(10 * MiB) + "@x" }) },
        { what: "a key of 1,000 characters", answer: answer("qfk_" + "k".repeat(996)) },
      ];
      for (const entry of table) await row(p, { ...poll, ...entry, expect: isErr(ACCOUNT_MALFORMED) });
      // Still pending: the approved link connects with a sound key.
      approve(service.state, started.ok.userCode, USER);
      assert.equal((await p.call("account_connect_poll")).ok?.state, "connected");
      const status = await p.call("account_status");
      assert.ok(JSON.stringify(status).length < 1000, JSON.stringify(status).slice(0, 200));
    });
  });
});
