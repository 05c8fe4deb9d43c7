// Hostile input at the command channel: calls a broken or malicious page could send, each with the
// answer it must get, against the real test build under Xvfb. After each group the program must still
// be running (its status checked) and answering.
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { logLinePattern, logLines, runOnDisplay, startDisplay, waitFor } from "./lib/launcher.mjs";
import { launchProgram, resetPeakMemory, statusKiB } from "./lib/program.mjs";

const MiB = 1024 * 1024;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let x;
before(async () => {
  x = await startDisplay();
});
after(async () => {
  await x?.stop();
});

// Starts the program with scripted dialogs (answers and transcript in its data folder).
async function withApp(body, { answers = [] } = {}) {
  const dir = join("/tmp", `qf-hostile-${process.pid}-${Date.now()}`);
  const env = { QF_TEST_DIALOGS: `${dir}.answers`, QF_TEST_DIALOG_LOG: `${dir}.transcript` };
  writeFileSync(env.QF_TEST_DIALOGS, answers.map((a) => JSON.stringify(a)).join("\n") + "\n");
  const app = await launchProgram({ display: x.display, env });
  app.transcript = () =>
    existsSync(env.QF_TEST_DIALOG_LOG)
      ? readFileSync(env.QF_TEST_DIALOG_LOG, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l))
      : [];
  try {
    return await body(app);
  } finally {
    await app.close();
    rmSync(env.QF_TEST_DIALOGS, { force: true });
    rmSync(env.QF_TEST_DIALOG_LOG, { force: true });
  }
}

// The program is still the same running process and answers a framework command.
async function assertStillUp(app) {
  assert.ok(app.running(), "the program is running");
  assert.equal(app.status(), null, "the program has not ended");
  assert.deepEqual(await app.call("plugin:app|version"), { ok: "0.2.6" });
}

// Sends raw bytes (given as a string of byte values 0..255) from the page.
const callBytes = (app, command, bytes, headers) =>
  app.driver.executeAsync(
    `const [command, bytes, headers, done] = arguments;
     const body = Uint8Array.from(bytes, (c) => c.charCodeAt(0));
     fetch('/__ipc/' + encodeURIComponent(command), {method: 'POST', headers, body})
       .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`,
    [command, bytes, headers],
  );

const deep = (levels) => "[".repeat(levels) + "]".repeat(levels);
const json = { "content-type": "application/json" };
const raw = (more = {}) => ({ "content-type": "application/octet-stream", ...more });
const tooDeep = (command, key) => `invalid args \`${key}\` for command \`${command}\`: nested deeper than 512 levels`;
const notJson = (command) => `The arguments of \`${command}\` are not valid JSON.`;


/** A written recovery copy's answer without the version its text is kept under (a number, checked). */
function withoutVersion(answer) {
  if (!answer?.ok || typeof answer.ok !== "object" || !("copyId" in answer.ok)) return answer;
  const { version, ...ok } = answer.ok;
  assert.equal(typeof version, "number", "the kept text's version");
  return { ...answer, ok };
}
describe("malformed calls", () => {
  it("each call of the table gets its answer, and the program stays up with its memory back", async () => {
    await withApp(async (app) => {
      const startKiB = statusKiB(app.pid, "VmRSS");
      // [what, command, body (text, or bytes with `bytes: true`), headers, expected answer]
      const table = [
        ["an argument nested 100,000 levels", "sync_create_draft", `{"draft":{"a":${deep(100_000)}}}`, json,
          { err: tooDeep("sync_create_draft", "draft") }],
        ["an argument nested 1,000,000 levels", "sync_create_draft", `{"draft":{"a":${deep(1_000_000)}}}`, json,
          { err: tooDeep("sync_create_draft", "draft") }],
        ["a record just inside the limit still decodes", "sync_push", `{"request":${"[".repeat(511)}${"]".repeat(511)}}`,
          json, { err: "invalid args `request` for command `sync_push`: expected an object" }],
        ["a framework call nested 100,000 levels", "plugin:event|listen", `{"event":${deep(100_000)}}`, json,
          { err: tooDeep("plugin:event|listen", "event") }],
        ["text after a NUL byte", "file_modified", '{"path":"/nowhere/x.fountain"}\u0000{"path":', json,
          { err: notJson("file_modified") }, { bytes: true }],
        ["a NUL byte alone after the value", "recent_files", "{}\u0000", json, { err: notJson("recent_files") },
          { bytes: true }],
        ["a content type that only begins like the raw one", "save_export", "{}",
          { "content-type": "application/octet-streamX", "x-export-kind": "pdf" },
          { err: "Export bytes must be sent as a raw body." }],
        ["the raw content type in capitals is raw", "save_export", "%PDF",
          { "content-type": "APPLICATION/Octet-Stream" },
          { err: "Export request did not say what kind of file to write." }],
      ];
      for (const [what, command, body, headers, expected, { bytes = false } = {}] of table) {
        const answer = bytes ? await callBytes(app, command, body, headers) : await app.call(command, body, headers);
        assert.deepEqual(answer, expected, what);
      }
      await assertStillUp(app);
      // Nothing of those calls is kept: the resident memory settles back near where it started.
      await waitFor(() => statusKiB(app.pid, "VmRSS") < startKiB + 64 * 1024, {
        timeoutMs: 20000,
        what: "the memory to settle",
      });
    });
  });

  it("a recovery copy reading would refuse is not written, and the earlier copy stays readable", async () => {
    await withApp(async (app) => {
      const record = (contents) => JSON.stringify({ contents, path: null, name: null, savedAtMs: 1_700_000_000_000 });
      assert.deepEqual(withoutVersion(await app.call("write_recovery", record("FADE IN:\n"))), { ok: { copyId: "new-window" } });
      const refused = { err: "The script is too large for a recovery copy; the previous copy is kept." };
      for (const [what, contents] of [
        ["a script over the copy's limit", "A".repeat(17 * MiB)],
        // The copy holds a little more than a script may (a text that grew past the save limit is still
        // kept); the most escaped text past that still fits in a call.
        ["control characters over the copy's limit", "\u0001".repeat(16 * MiB + 128 * 1024 + 1)],
      ]) {
        assert.deepEqual(await app.call("write_recovery", record(contents)), refused, what);
        const back = await app.call("read_recovery");
        assert.equal(back.ok?.contents, "FADE IN:\n", what);
      }
      await assertStillUp(app);
    });
  });

  it("the largest legal recovery copy is written and read back whole", async () => {
    await withApp(async (app) => {
      await app.driver.setTimeouts({ script: 600000 });
      // A script at the 16 MiB limit whose every byte takes the most room in JSON ("\u0001": six bytes),
      // and one of quotes and backslashes (two bytes each): the page sends the escaped form, the copy
      // keeps it, and reading it back gives the text whole. Compared in the page, so that 96 MiB of JSON
      // need not travel through WebDriver.
      for (const [what, unit] of [["control characters", "\u0001"], ["quotes and backslashes", '"\\']]) {
        const answer = await app.driver.executeAsync(
          `const [unit, MiB, done] = arguments;
           const call = (command, body) => fetch('/__ipc/' + command, {method: 'POST',
             headers: {'content-type': 'application/json'}, body}).then((r) => r.json());
           const contents = unit.repeat(16 * MiB / unit.length);
           (async () => {
             const written = await call('write_recovery', JSON.stringify({contents, path: '/w/big.fountain',
               name: 'big.fountain', baseModifiedMs: 1, savedAtMs: 2}));
             const back = await call('read_recovery', '{}');
             return {written, same: back.ok?.contents === contents, name: back.ok?.name ?? null};
           })().then(done, (e) => done({failed: String(e)}));`,
          [unit, MiB],
        );
        assert.match(answer.written?.ok?.copyId ?? "", /^script-[0-9a-f]{64}-[0-9a-f]{16}$/, what);
        assert.deepEqual({ ...answer, written: null }, { written: null, same: true, name: "big.fountain" }, what);
      }
      await assertStillUp(app);
    });
  });

  it("calls take effect in the order the page sent them, however large the earlier body", async () => {
    await withApp(async (app) => {
      await app.driver.setTimeouts({ script: 600000 });
      // Each round sends a large call and, at once, a small one after it, then reads the copy back:
      // the small call must win every time (a clear after a write leaves no copy; a small write after
      // a large one leaves the small text).
      const rounds = await app.driver.executeAsync(
        `const [done] = arguments;
         const call = (command, body) => fetch('/__ipc/' + command, {method: 'POST',
           headers: {'content-type': 'application/json'}, body}).then((r) => r.json());
         const record = (contents) => JSON.stringify({contents, path: null, name: null, savedAtMs: Date.now()});
         (async () => {
           const out = [];
           for (let round = 0; round < 12; round++) {
             const large = record('x'.repeat(round % 2 ? 8000000 : 1000000) + round);
             const small = round % 3 === 2 ? ['write_recovery', record('small ' + round)]
               : ['clear_recovery', JSON.stringify({copyId: 'new-window'})];
             const answers = await Promise.all([call('write_recovery', large), call(...small)]);
             const back = await call('read_recovery', '{}');
             out.push({answers, left: back.ok === null ? null : back.ok.contents.slice(0, 16)});
           }
           return out;
         })().then(done, (e) => done({failed: String(e)}));`,
      );
      assert.ok(Array.isArray(rounds), JSON.stringify(rounds));
      rounds.forEach(({ answers, left }, round) => {
        const written = { ok: { copyId: "new-window" } };
        assert.deepEqual(answers.map(withoutVersion), [written, round % 3 === 2 ? written : { ok: null }], `round ${round}`);
        assert.equal(left, round % 3 === 2 ? `small ${round}` : null, `round ${round}`);
      });
      await assertStillUp(app);
    });
  });

  it("page log records cannot forge a line, and out-of-range levels are refused", async () => {
    await withApp(async (app) => {
      const log = (record) => app.call("plugin:log|log", JSON.stringify(record));
      assert.deepEqual(await log({ level: 3, message: "forged-1", location: "x][ERROR] forged" }), { ok: null });
      assert.deepEqual(
        await log({ level: 4, message: "a\u2028b\u2029c\u202Ed\u2066e", location: "f\u202Eg" }),
        { ok: null },
      );
      for (const level of [4294967301, 4294967299, -1, 0, 6, 2.5, "3", null]) {
        assert.deepEqual(await log({ level, message: `bad-level-${level}` }), {
          err: "invalid args `level` for command `plugin:log|log`",
        }, String(level));
      }
      const lines = await waitFor(() => {
        const all = logLines(app);
        return all.some((l) => l.includes("forged-1")) && all.some((l) => l.includes("a\\u{2028}")) ? all : null;
      }, { what: "the page's records in the log" });
      for (const line of lines) assert.match(line, logLinePattern);
      const forged = lines.find((l) => l.includes("forged-1"));
      assert.equal(logLinePattern.exec(forged)[1], "INFO", forged);
      assert.ok(forged.includes("[webview::x\\u{5d}\\u{5b}ERROR\\u{5d} forged][INFO] forged-1"), forged);
      const bidi = lines.find((l) => l.includes("a\\u{2028}"));
      assert.ok(bidi.endsWith("[webview::f\\u{202e}g][WARN] a\\u{2028}b\\u{2029}c\\u{202e}d\\u{2066}e"), bidi);
      assert.ok(!lines.some((l) => l.includes("bad-level")), "no refused record is written");
      await assertStillUp(app);
    });
  });

  it("a proposed export name loses its bidirectional controls", async () => {
    const cases = [
      ["%e2%80%aefdp.exe", "fdp.exe"],
      ["Draft%20%E2%81%A6two%E2%81%A9%E2%80%8F.pdf", "Draft two.pdf"],
      ["a%2Fb%0A.pdf", "a_b_.pdf"],
    ];
    await withApp(async (app) => {
      for (const [name] of cases) {
        const answer = await app.call("save_export", "%PDF", raw({ "x-export-kind": "pdf", "x-export-name": name }));
        assert.deepEqual(answer, { ok: null }, name);
      }
      assert.deepEqual(app.transcript().map((d) => d.suggestedName), cases.map(([, shown]) => shown));
      await assertStillUp(app);
    }, { answers: cases.map(() => ({ answer: null, expect: "save" })) });
  });
});

describe("big bodies", () => {
  it("a 64 MiB export leaves the window answering and the memory within 2.5 times the body", async () => {
    const target = join("/tmp", `qf-hostile-export-${process.pid}.pdf`);
    try {
      await withApp(async (app) => {
        await sleep(500);
        resetPeakMemory(app.pid);
        const startKiB = statusKiB(app.pid, "VmRSS");
        // The window is timed from outside: F10 opens the native menu, drawn by the program's main thread
        // alone, and the time until its popup shows is one probe (then Escape closes it), again and again
        // until the export is written. The page also times a framework command every 20 ms; those wait in
        // the web view's own queue while it hands the body over (as long with the body not read at all),
        // so they are reported and must each be answered.
        const visible = async () =>
          (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--class", "."]).catch(() => ""))
            .split("\n").filter(Boolean).length;
        await runOnDisplay(x.display, "xdotool", ["mousemove", "600", "400"]);
        await runOnDisplay(x.display, "xdotool", ["click", "1"]);
        const windows = await visible();
        const menuProbe = async () => {
          const at = Date.now();
          await runOnDisplay(x.display, "xdotool", ["key", "F10"]);
          await waitFor(async () => (await visible()) > windows, { intervalMs: 0, what: "the menu to open" });
          const took = Date.now() - at;
          await runOnDisplay(x.display, "xdotool", ["key", "Escape"]);
          await waitFor(async () => (await visible()) === windows, { intervalMs: 0, what: "the menu to close" });
          return took;
        };
        // A probe's own cost (starting xdotool, the popup drawn): the slowest of a few before the body is
        // sent, so that the window's slowest probe is set against the same on a machine that is busy anyway.
        const idle = [];
        for (let i = 0; i < 7; i++) idle.push(await menuProbe());
        const own = Math.max(...idle);
        // Probing runs from just before the body is sent until the export is on disk (no call into the page
        // is in the way).
        const window = [];
        const exported = () => existsSync(target) && statSync(target).size === 64 * MiB;
        let sending = true;
        const probing = (async () => {
          for (const end = Date.now() + 30000; (sending || !exported()) && Date.now() < end; ) window.push(await menuProbe());
        })();
        await app.driver.execute(
          `const size = arguments[0];
           const body = new Uint8Array(size);
           for (let i = 0; i < size; i += 4096) body[i] = (i / 4096) & 0xff;
           body[size - 1] = 0x5a;
           const state = window.__big = {probes: [], answer: null};
           const timer = setInterval(() => {
             const probe = {at: performance.now(), took: null};
             state.probes.push(probe);
             fetch('/__ipc/plugin%3Aapp%7Cversion', {method: 'POST', body: '{}'}).then((r) => r.json())
               .then((a) => { if (a.ok === '0.2.6') probe.took = performance.now() - probe.at; });
           }, 20);
           const sent = fetch('/__ipc/save_export', {method: 'POST', body,
             headers: {'content-type': 'application/octet-stream', 'x-export-kind': 'pdf', 'x-export-name': 'big.pdf'}});
           state.sentAt = performance.now();
           sent.then((r) => r.json(), (e) => ({fetchFailed: String(e)}))
             .then((a) => { state.answer = a; state.answeredAt = performance.now(); setTimeout(() => clearInterval(timer), 100); });
           return 1;`,
          [64 * MiB],
        );
        sending = false;
        await probing;
        const peakKiB = statusKiB(app.pid, "VmHWM");
        await waitFor(() => app.driver.execute("return window.__big.answer !== null"), { what: "the export's answer" });
        await sleep(500);
        const page = await app.driver.execute(`const s = window.__big;
          return {answer: s.answer, spanMs: s.answeredAt - s.sentAt,
            during: s.probes.filter((p) => p.at >= s.sentAt && p.at < s.answeredAt).map((p) => p.took)};`);
        assert.deepEqual(page.answer, { ok: basename(target) });
        const slowest = (list) => Math.round(Math.max(...list.map((t) => (t === null ? Infinity : t))));
        const figures = `window: ${window.length} menu probes, slowest ${slowest(window)} ms (${window.join(", ")}; ` +
          `slowest of ${idle.length} idle ${own} ms); ` +
          `page's framework calls: ${page.during.length}, slowest ${slowest(page.during)} ms; ` +
          `call ${Math.round(page.spanMs)} ms; peak memory ${Math.round((peakKiB - startKiB) / 1024)} MiB above the start`;
        console.log(`# ${figures}`);
        // Timings on a shared machine are noisy: the figures are printed, and the bounds here are hang
        // guards many times the usual cost (a window stalled by the body, as it was, took a second).
        assert.ok(window.length >= 4, figures);
        assert.ok(slowest(window) - own < 1000, figures);
        assert.ok(page.during.every((t) => t !== null && t < 5000), figures);
        assert.ok(peakKiB - startKiB < 2.5 * 64 * 1024, figures);
        // The export is whole.
        const written = readFileSync(target);
        assert.equal(written.length, 64 * MiB);
        assert.equal(written[4096 * 3], 3);
        assert.equal(written[64 * MiB - 1], 0x5a);
        await assertStillUp(app);
      }, { answers: [{ answer: target, expect: "save" }] });
    } finally {
      rmSync(target, { force: true });
    }
  });

  it("a raw body over the limit is refused", async () => {
    await withApp(async (app) => {
      const answer = await app.driver.executeAsync(`const done = arguments[0];
        fetch('/__ipc/save_export', {method: 'POST', body: new Uint8Array(64 * 1024 * 1024 + 1),
          headers: {'content-type': 'application/octet-stream', 'x-export-kind': 'pdf'}})
          .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`);
      assert.deepEqual(answer, { err: "The data sent with save_export is too large." });
      await assertStillUp(app);
    });
  });
});

describe("held dialogs", () => {
  const held = (n) => Array.from({ length: n }, () => ({ answer: false, expect: "message", delayMs: 60000 }));
  const openMessages = (app, n) =>
    app.driver.execute(`window.__dialogs = []; for (let i = 0; i < arguments[0]; i++)
      fetch('/__ipc/plugin%3Adialog%7Cmessage', {method: 'POST', body: JSON.stringify({message: 'Held ' + i})})
        .then(r => r.json()).then(a => window.__dialogs.push(a));`, [n]);
  // Answers within a hang guard many times the usual cost.
  const promptly = (app, command, body) => app.driver.executeAsync(`const [command, body, done] = arguments;
    setTimeout(() => done({hung: command}), 5000);
    fetch('/__ipc/' + command, {method: 'POST', body}).then(r => r.json()).then(done);`, [command, body]);

  it("with 64 message dialogs waiting, save_file, recent_files and the account commands still answer", async () => {
    await withApp(async (app) => {
      await openMessages(app, 64);
      await sleep(1000);
      assert.deepEqual(await app.driver.execute("return window.__dialogs"), [], "the dialogs are still open");
      const save = { path: "/nowhere/held.fountain", contents: "x", overwriteChanged: false };
      assert.deepEqual(await promptly(app, "save_file", JSON.stringify(save)), {
        err: "Choose where to save this script first.",
      });
      assert.deepEqual(await promptly(app, "recent_files", "{}"), { ok: [] });
      assert.deepEqual(await promptly(app, "account_status", "{}"), { ok: null });
      await assertStillUp(app);
    }, { answers: held(64) });
  });

  it("framework calls count toward the limit of calls waiting at once", async () => {
    await withApp(async (app) => {
      await openMessages(app, 4200);
      const refused = await waitFor(async () => {
        const answers = await app.driver.execute("return window.__dialogs");
        return answers.length >= 100 ? answers : null;
      }, { timeoutMs: 30000, what: "the calls beyond the limit to be refused" });
      assert.ok(refused.every((a) => /^Too many commands are waiting; plugin:dialog\|message was not run\.$/.test(a.err)),
        JSON.stringify(refused.slice(0, 3)));
      assert.ok(app.running());
      assert.equal(app.status(), null);
    }, { answers: held(4200) });
  });
});
