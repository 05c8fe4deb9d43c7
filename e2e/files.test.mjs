// End-to-end tests of the script-file commands: the real test build under Xvfb, called from the page
// through the command channel. Dialogs are scripted (QF_TEST_DIALOGS) except in the one test that
// answers a real GTK file chooser with xdotool.
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  lstatSync,
  readlinkSync,
  rmSync,
  statSync,
  symlinkSync,
  truncateSync,
  unlinkSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { freshDataHome, identifier, logLines, runOnDisplay, startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { createProgramDriver } from "./lib/writerDriver.mjs";
import { chooseMenu, titleBar, waitForMenus } from "./lib/writerMenus.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let x;
let work; // the writer's folders: scripts, exports, the scripted answers
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-files-"));
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

let folderCount = 0;
function folder() {
  const dir = join(work, `f${++folderCount}`);
  mkdirSync(dir);
  return dir;
}

// The scripted dialogs of one program run: answers appended as the test goes, the transcript read back.
function scriptedDialogs() {
  const dir = folder();
  const answers = join(dir, "answers.jsonl");
  const transcript = join(dir, "transcript.jsonl");
  writeFileSync(answers, "");
  return {
    env: { QF_TEST_DIALOGS: answers, QF_TEST_DIALOG_LOG: transcript },
    answer(...lines) {
      for (const line of lines) writeFileSync(answers, JSON.stringify(line) + "\n", { flag: "a" });
    },
    transcript: () =>
      existsSync(transcript)
        ? readFileSync(transcript, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l))
        : [],
  };
}

// Calls a command from the page as the bridge does; gives the answer body, {ok: …} or {err: …}.
function call(app, command, args = {}) {
  return app.driver.executeAsync(
    `const [command, body, done] = arguments;
     fetch('/__ipc/' + encodeURIComponent(command), {method: 'POST', headers: {'content-type': 'application/json'}, body})
       .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`,
    [command, JSON.stringify(args)],
  );
}

// An answer that names the version under which the text is kept for the recovery copy: checked to be one
// and left out, so the rest is compared as it is.
function keptBase(answer, key = "recoveryBase") {
  assert.equal(typeof answer?.ok?.[key], "number", key);
  const { [key]: _version, ...ok } = answer.ok;
  return { ...answer, ok };
}

// Sends `bytes` (a Buffer) as the raw body of save_export with the two export headers.
function callExport(app, bytes, headers) {
  return app.driver.executeAsync(
    `const [base64, headers, done] = arguments;
     const body = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
     fetch('/__ipc/save_export', {method: 'POST', headers: {'content-type': 'application/octet-stream', ...headers}, body})
       .then(r => r.json()).then(done, e => done({fetchFailed: String(e)}));`,
    [bytes.toString("base64"), headers],
  );
}

const dataDir = (app) => join(app.dataHome, identifier);
const modifiedMs = (path) => Number(statSync(path, { bigint: true }).mtimeNs / 1000000n);
// What the program records of a file it opened or saved, to tell a later change by another program: its
// time, its size, and the digest of its bytes (scripts up to 2 MiB; larger ones are told by time and size).
const stampOf = (path) => {
  const bytes = readFileSync(path);
  return {
    modifiedMs: modifiedMs(path),
    size: bytes.length,
    sha256: bytes.length <= 2 * 1024 * 1024 ? createHash("sha256").update(bytes).digest("hex") : null,
  };
};
const read = (path) => readFileSync(path);

const refusals = {
  notRecent: "That file is not in your recent files.",
  saveFirst: "Choose where to save this script first.",
  notOpen: "That file is not open.",
};

// A script with what a careless layer would change: a byte-order mark, CR LF ends, trailing blanks, curly quotes.
const scriptBytes = Buffer.concat([
  Buffer.from([0xef, 0xbb, 0xbf]),
  Buffer.from("Title: \u201CPilot\u201D\r\n\r\nINT. KITCHEN - NIGHT  \r\n\r\nMAYA\r\nWhere is it?\r\n", "utf8"),
]);
const scriptText = scriptBytes.subarray(3).toString("utf8");

describe("open and save", () => {
  it("refuses unapproved paths, opens through the dialog, lists, saves byte for byte", async () => {
    const dir = folder();
    const pilot = join(dir, "pilot.fountain");
    writeFileSync(pilot, scriptBytes);
    const dialogs = scriptedDialogs();
    await withApp(x.display, async (app) => {
      // Nothing the page names by itself is read or written.
      assert.deepEqual(await call(app, "open_recent_file", { path: pilot }), { err: refusals.notRecent });
      assert.deepEqual(
        await call(app, "save_file", { path: pilot, contents: "lost", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );
      assert.deepEqual(await call(app, "file_modified", { path: pilot }), { err: refusals.notOpen });
      assert.deepEqual(await call(app, "set_last_script", { path: pilot }), { err: refusals.notOpen });
      assert.deepEqual(read(pilot), scriptBytes);

      // A cancelled dialog answers null; then the file is chosen.
      dialogs.answer({ answer: null, expect: "open" }, { answer: pilot, expect: "open" });
      assert.deepEqual(await call(app, "open_file_dialog"), { ok: null });
      const opened = await call(app, "open_file_dialog");
      assert.deepEqual(keptBase(opened), {
        ok: { path: pilot, name: "pilot.fountain", contents: scriptText, ...stampOf(pilot) },
      });
      assert.deepEqual(dialogs.transcript()[1], {
        dialog: "open",
        title: null,
        filters: [{ name: "Screenplay", extensions: ["fountain", "spmd", "txt"] }],
        answer: pilot,
      });

      // Approved now: listed, its time readable, and a second path spelling of it is the same file.
      assert.deepEqual(await call(app, "recent_files"), { ok: [{ path: pilot, name: "pilot.fountain" }] });
      assert.equal(
        readFileSync(join(dataDir(app), "recent-files.json"), "utf8"),
        `{\n  "paths": [\n    ${JSON.stringify(pilot)}\n  ]\n}`,
      );
      assert.deepEqual(await call(app, "file_modified", { path: pilot }), { ok: modifiedMs(pilot) });
      assert.equal((await call(app, "open_recent_file", { path: `${dir}//./pilot.fountain` })).ok?.contents, scriptText);
      // A NUL would cut the path short on its way to the system: never the approved file.
      assert.deepEqual(
        await call(app, "save_file", { path: `${pilot}\u0000.bak`, contents: "lost", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );

      const edited = "Title: \u201CPilot\u201D\r\n\r\nINT. KITCHEN - NIGHT  \r\n\r\nMAYA\r\nFound it. \u00E9\u00E8\r\n\t\r\n";
      const saved = await call(app, "save_file", {
        path: pilot,
        contents: edited,
        expectedModifiedMs: opened.ok.modifiedMs,
        overwriteChanged: false,
      });
      assert.deepEqual(saved, { ok: { kind: "saved", path: pilot, name: "pilot.fountain", ...stampOf(pilot) } });
      assert.deepEqual(read(pilot), Buffer.from(edited, "utf8"));
      assert.deepEqual(readdirSync(dir), ["pilot.fountain"], "no temporary file is left beside the script");
    }, { env: dialogs.env });
  });

  it("a file changed by another program answers changedOnDisk and is not overwritten", async () => {
    const dir = folder();
    const pilot = join(dir, "pilot.fountain");
    writeFileSync(pilot, "INT. HOUSE - DAY\n");
    const dialogs = scriptedDialogs();
    dialogs.answer({ answer: pilot });
    await withApp(x.display, async (app) => {
      const opened = (await call(app, "open_file_dialog")).ok;
      // Another program writes the file; its time lands (about) a millisecond before the one the page knows.
      writeFileSync(pilot, "the other program's words\n");
      const theirs = (opened.modifiedMs - 1) / 1000;
      utimesSync(pilot, theirs, theirs);
      assert.notEqual(modifiedMs(pilot), opened.modifiedMs);
      const mine = { path: pilot, contents: "my words\n", expectedModifiedMs: opened.modifiedMs };
      assert.deepEqual(await call(app, "save_file", { ...mine, overwriteChanged: false }), {
        ok: { kind: "changedOnDisk", diskModifiedMs: modifiedMs(pilot) },
      });
      assert.equal(readFileSync(pilot, "utf8"), "the other program's words\n");
      // The writer chose to overwrite: saved.
      const forced = await call(app, "save_file", { ...mine, overwriteChanged: true });
      assert.equal(forced.ok?.kind, "saved");
      assert.equal(readFileSync(pilot, "utf8"), "my words\n");
      // No known time: never reported as changed.
      writeFileSync(pilot, "again\n");
      assert.equal((await call(app, "save_file", { ...mine, expectedModifiedMs: null, overwriteChanged: false })).ok?.kind, "saved");
      assert.equal(readFileSync(pilot, "utf8"), "my words\n");
    }, { env: dialogs.env });
  });

  // Another program appends a line and puts the old time back, as `cp -p` and `rsync -t` do: the time
  // alone cannot tell. File › Save of a clean or a dirty script asks "File changed on disk" and keeps
  // the line; the watch on window focus reloads a clean script and holds a dirty one.
  it("a line another program added under the old time is asked about on Save and seen by the focus watch", async () => {
    const CLEAN = "INT. HOUSE - DAY\n\nMara waits.\n";
    const LINE = "ANOTHER PROGRAM WROTE THIS.\n";
    const HELD = "Another program changed this file. Save to choose which version to keep.";
    const rows = [
      ["a clean script, File › Save", { dirty: false, how: "save" }],
      ["a dirty script, File › Save", { dirty: true, how: "save" }],
      ["a clean script, the focus watch", { dirty: false, how: "focus" }],
      ["a dirty script, the focus watch", { dirty: true, how: "focus" }],
    ];
    for (const [what, { dirty, how }] of rows) {
      const d = createProgramDriver(x.display);
      try {
        const dir = folder();
        const clean = join(dir, "clean.fountain");
        writeFileSync(clean, CLEAN);
        execFileSync("touch", ["-r", clean, join(dir, "ref")]);
        await d.start();
        await d.scriptDialogs({ openPath: clean }, { button: "Keep both for now" });
        await d.pressKeys("Control+O");
        await waitFor(async () => (await d.editorText()) === CLEAN, { what: `${what}: the script opened` });
        if (dirty) await d.typeText("MINE");
        execFileSync("sh", ["-c", `echo "ANOTHER PROGRAM WROTE THIS." >> clean.fountain; touch -r ref clean.fountain`], { cwd: dir });
        assert.equal(statSync(clean).mtimeMs, statSync(join(dir, "ref")).mtimeMs, `${what}: the old time is back`);
        const app = { driver: d.webDriver() };
        const asked = async () => (await d.dialogsShown()).filter((s) => s.kind === "message" && s.title === "File changed on disk");
        if (how === "save") {
          await chooseMenu(app, "File", "Save");
          await waitFor(async () => (await asked()).length === 1, { what: `${what}: the question` });
          assert.equal((await asked())[0].text, "\u201cclean.fountain\u201d was changed by another program since you opened it. Replace it with your version?", what);
          assert.equal(readFileSync(clean, "utf8"), CLEAN + LINE, `${what}: the other program's line is kept`);
          await waitFor(async () => (await titleBar(app))?.autosave.includes(HELD), { what: `${what}: the title bar` });
          // "Keep both for now": the writer's text is kept beside it, and the title names the Save.
          assert.equal(readFileSync(join(dir, "clean 2.fountain"), "utf8"), dirty ? CLEAN + "MINE" : CLEAN, `${what}: the copy`);
          assert.match((await titleBar(app))?.autosave ?? "", /^Script save failed: /, `${what}: the title bar names the Save`);
        } else {
          await app.driver.execute(`window.dispatchEvent(new Event("focus")); return true;`);
          if (dirty) {
            await waitFor(async () => (await titleBar(app))?.autosave.includes(HELD), { what: `${what}: the title bar` });
            assert.equal(await d.editorText(), CLEAN + "MINE", `${what}: the writer's text stays`);
            // The next save asks instead of writing over the line.
            await chooseMenu(app, "File", "Save");
            await waitFor(async () => (await asked()).length === 1, { what: `${what}: the question on the next save` });
          } else {
            await waitFor(async () => (await d.editorText()) === CLEAN + LINE, { what: `${what}: the script reloaded` });
            assert.deepEqual(await asked(), [], `${what}: nothing to ask`);
          }
          assert.equal(readFileSync(clean, "utf8"), CLEAN + LINE, `${what}: the other program's line is kept`);
        }
      } finally {
        await d.dispose();
      }
    }
  });

  // A script past the focus watch's 2 MiB content bound, rewritten by another program at the same size
  // with its time put back (touch -r): File › Save compares the content and asks.
  it("a script over 2 MiB rewritten at the same size under the old time is asked about on Save", async () => {
    const d = createProgramDriver(x.display);
    try {
      const dir = folder();
      const big = join(dir, "big.fountain");
      const line = "Mara waits by the window, counting the cars that do not stop.\n";
      const text = line.repeat(Math.ceil((2.5 * 1024 * 1024) / line.length));
      writeFileSync(big, text);
      execFileSync("touch", ["-r", big, join(dir, "ref")]);
      await d.start();
      await d.scriptDialogs({ openPath: big }, { button: "Keep both for now" });
      await d.pressKeys("Control+O");
      await waitFor(async () => (await d.editorText()).length === text.length, { what: "the large script opened", timeoutMs: 60000 });
      await d.typeText("MINE");
      const theirs = text.slice(0, text.length / 2) + "X" + text.slice(text.length / 2 + 1);
      writeFileSync(big, theirs);
      execFileSync("touch", ["-r", join(dir, "ref"), big]);
      assert.equal(statSync(big).size, Buffer.byteLength(text), "the same size");
      assert.equal(statSync(big).mtimeMs, statSync(join(dir, "ref")).mtimeMs, "the old time is back");
      await d.pressKeys("Control+S");
      const asked = async () => (await d.dialogsShown()).filter((s) => s.kind === "message" && s.title === "File changed on disk");
      await waitFor(async () => (await asked()).length === 1, { what: "the question", timeoutMs: 60000 });
      assert.equal(readFileSync(big, "utf8"), theirs, "the other program's text is kept");
    } finally {
      await d.dispose();
    }
  });

  // A script reached through a chain of symbolic links, the second relative: File › Save writes the file
  // at the end of the chain and leaves both links as they were.
  it("a save through a chain of symbolic links writes their target, and the links stay links", async () => {
    const d = createProgramDriver(x.display);
    try {
      const dir = folder();
      mkdirSync(join(dir, "kept"));
      mkdirSync(join(dir, "side"));
      const target = join(dir, "kept", "pilot.fountain");
      writeFileSync(target, "INT. HOUSE - DAY\n", { mode: 0o640 });
      symlinkSync("../kept/pilot.fountain", join(dir, "side", "pilot.fountain"));
      const link = join(dir, "pilot.fountain");
      symlinkSync(join(dir, "side", "pilot.fountain"), link);
      await d.start();
      await d.scriptDialogs({ openPath: link });
      await d.pressKeys("Control+O");
      await waitFor(async () => (await d.editorText()) === "INT. HOUSE - DAY\n", { what: "the script opened" });
      await d.typeText("Mara waits.");
      await d.pressKeys("Control+S");
      await waitFor(() => readFileSync(target, "utf8") === "INT. HOUSE - DAY\nMara waits.", { what: "the target saved" });
      assert.ok(lstatSync(link).isSymbolicLink(), "the first link stays a link");
      assert.equal(readlinkSync(join(dir, "side", "pilot.fountain")), "../kept/pilot.fountain", "the second link is untouched");
      assert.equal(statSync(target).mode & 0o777, 0o640, "the target keeps its mode");
      assert.deepEqual(readdirSync(join(dir, "kept")), ["pilot.fountain"], "no temporary file left beside the target");
      // The next Save finds the file as it wrote it: no question.
      await d.typeText(" Again.");
      await d.pressKeys("Control+S");
      await waitFor(() => readFileSync(target, "utf8").endsWith(" Again."), { what: "the second save" });
      assert.deepEqual((await d.dialogsShown()).filter((s) => s.kind === "message"), [], "nothing asked");
    } finally {
      await d.dispose();
    }
  });

  it("save as asks \"Replace file?\" only for a name it extended; Cancel keeps the old file, Replace writes", async () => {
    const dir = folder();
    const pilot = join(dir, "pilot.fountain");
    writeFileSync(pilot, "the old pilot\n");
    const dialogs = scriptedDialogs();
    const question = {
      dialog: "message",
      title: "Replace file?",
      text: "\u201Cpilot.fountain\u201D already exists. Replace it?",
      warning: true,
      okLabel: "Replace",
      cancelLabel: "Cancel",
    };
    await withApp(x.display, async (app) => {
      dialogs.answer({ answer: join(dir, "pilot"), expect: "save" }, { answer: false, expect: "message" });
      assert.deepEqual(await call(app, "save_file_as", { contents: "new pilot\n", suggestedName: "Pilot" }), { ok: null });
      assert.equal(readFileSync(pilot, "utf8"), "the old pilot\n");
      assert.deepEqual(dialogs.transcript(), [
        {
          dialog: "save",
          title: null,
          filters: [{ name: "Fountain screenplay", extensions: ["fountain"] }],
          suggestedName: "Pilot",
          // A fresh start has no recent script and this desktop names no Documents folder: the home folder.
          folder: process.env.HOME,
          answer: join(dir, "pilot"),
        },
        { ...question, answer: false },
      ]);
      // Cancelled: the path was not approved.
      assert.deepEqual(
        await call(app, "save_file", { path: pilot, contents: "x", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );

      dialogs.answer({ answer: join(dir, "pilot"), expect: "save" }, { answer: true, expect: "message" });
      const replaced = await call(app, "save_file_as", { contents: "new pilot\n", suggestedName: "Pilot" });
      assert.deepEqual(replaced, { ok: { path: pilot, name: "pilot.fountain", ...stampOf(pilot) } });
      assert.equal(readFileSync(pilot, "utf8"), "new pilot\n");
      assert.deepEqual(dialogs.transcript()[3], { ...question, answer: true });

      // The chosen name itself: the dialog has asked already, no second question.
      dialogs.answer({ answer: pilot, expect: "save" });
      assert.equal((await call(app, "save_file_as", { contents: "third\n", suggestedName: "Pilot" })).ok?.path, pilot);
      assert.equal(dialogs.transcript().length, 5);
      assert.equal(readFileSync(pilot, "utf8"), "third\n");
      // Saved as: now save_file may write it.
      const again = await call(app, "save_file", { path: pilot, contents: "fourth\n", expectedModifiedMs: null, overwriteChanged: false });
      assert.equal(again.ok?.kind, "saved");
      assert.equal(readFileSync(pilot, "utf8"), "fourth\n");
    }, { env: dialogs.env });
  });
});

// A new script's Save As, chosen from the page's File menu, with no script opened before: the dialog
// starts in the Documents folder the desktop names, else in the home folder, never in the folder the
// program was started from.
describe("where Save As of a new script starts", () => {
  const rows = [
    { name: "the Documents folder the desktop names", documents: "My Scripts", made: true, expected: (docs) => docs },
    { name: "the home folder when the named Documents folder is missing", documents: "Gone", made: false, expected: () => process.env.HOME },
  ];
  for (const row of rows) {
    it(`starts in ${row.name}`, async () => {
      const dataHome = freshDataHome();
      const docs = join(dataHome, row.documents);
      if (row.made) mkdirSync(docs);
      mkdirSync(join(dataHome, ".config"), { recursive: true });
      writeFileSync(join(dataHome, ".config", "user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${docs}"\n`);
      const dialogs = scriptedDialogs();
      try {
        await withApp(x.display, async (app) => {
          await waitForMenus(app);
          dialogs.answer({ answer: null, expect: "save" });
          await chooseMenu(app, "File", "Save As…");
          await waitFor(() => dialogs.transcript().length === 1, { what: "the Save As dialog" });
          assert.equal(dialogs.transcript()[0].folder, row.expected(docs));
        }, { dataHome, env: dialogs.env });
      } finally {
        rmSync(dataHome, { recursive: true, force: true });
      }
    });
  }
});

describe("export", () => {
  it("writes a PDF-kind body under the chosen name and refuses a script's path", async () => {
    const dir = folder();
    const pilot = join(dir, "pilot.fountain");
    writeFileSync(pilot, "INT. HOUSE - DAY\n");
    const dialogs = scriptedDialogs();
    const pdf = Buffer.concat([Buffer.from("%PDF-1.7\n"), Buffer.from(Array.from({ length: 256 }, (_, i) => i)), Buffer.from("\n%%EOF\n")]);
    await withApp(x.display, async (app) => {
      dialogs.answer({ answer: pilot, expect: "open" });
      assert.equal((await call(app, "open_file_dialog")).ok?.path, pilot);

      const proposed = "\u201CPilot\u201D draft";
      dialogs.answer({ answer: join(dir, "out"), expect: "save" });
      assert.deepEqual(
        await callExport(app, pdf, { "x-export-kind": "pdf", "x-export-name": encodeURIComponent(proposed) }),
        { ok: "out.pdf" },
      );
      assert.deepEqual(read(join(dir, "out.pdf")), pdf);
      assert.deepEqual(dialogs.transcript()[1], {
        dialog: "save",
        title: null,
        filters: [{ name: "PDF", extensions: ["pdf"] }],
        suggestedName: proposed,
        // The open script's folder.
        folder: dir,
        answer: join(dir, "out"),
      });

      // The open script, reached only through the appended extension: refused, untouched.
      dialogs.answer({ answer: join(dir, "pilot"), expect: "save" });
      assert.deepEqual(
        await callExport(app, Buffer.from("EXT. ELSEWHERE\n"), { "x-export-kind": "fountain", "x-export-name": "pilot" }),
        { err: "\u201Cpilot.fountain\u201D is one of your scripts. Use Save or Save As to write it, or export under another name." },
      );
      assert.equal(readFileSync(pilot, "utf8"), "INT. HOUSE - DAY\n");
      assert.equal(dialogs.transcript().length, 3, "no replace question before the refusal");
      // The same script through another spelling.
      mkdirSync(join(dir, "sub"));
      dialogs.answer({ answer: join(dir, "sub") + "/../pilot.fountain", expect: "save" });
      assert.match(
        (await callExport(app, Buffer.from("x"), { "x-export-kind": "fountain", "x-export-name": "pilot" })).err ?? "",
        /is one of your scripts/,
      );
      assert.equal(readFileSync(pilot, "utf8"), "INT. HOUSE - DAY\n");

      // "out" again: out.pdf exists now, so the writer is asked; Cancel keeps the first export.
      dialogs.answer({ answer: join(dir, "out"), expect: "save" }, { answer: null, expect: "message" });
      assert.deepEqual(await callExport(app, Buffer.from("%PDF-other"), { "x-export-kind": "pdf" }), { ok: null });
      assert.deepEqual(read(join(dir, "out.pdf")), pdf);
      const asked = dialogs.transcript();
      assert.equal(asked[asked.length - 2].suggestedName, "", "no name header proposes an empty name");
      assert.equal(asked[asked.length - 1].text, "\u201Cout.pdf\u201D already exists. Replace it?");

      // An unknown kind is refused before any dialog; an export never enters the recent list.
      assert.deepEqual(await callExport(app, pdf, { "x-export-kind": "PDF", "x-export-name": "x" }), {
        err: "Export request did not say what kind of file to write.",
      });
      assert.equal(dialogs.transcript().length, 6);
      assert.deepEqual(await call(app, "recent_files"), { ok: [{ path: pilot, name: "pilot.fountain" }] });
      assert.deepEqual(
        await call(app, "save_file", { path: join(dir, "out.pdf"), contents: "x", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );

      // A proposed name is one plain file-name part: no folder steps, no control characters.
      dialogs.answer({ answer: null, expect: "save" });
      assert.deepEqual(await callExport(app, pdf, { "x-export-kind": "pdf", "x-export-name": "..%2F..%2Fetc%2Fpasswd%0A" }), { ok: null });
      assert.equal(dialogs.transcript()[6].suggestedName, ".._.._etc_passwd_");
    }, { env: dialogs.env });
  });
});

describe("recovery copy and last script", () => {
  it("each script's copy is created 0600 in recovery/, read back, and a malformed one reads as null", async () => {
    await withApp(x.display, async (app) => {
      const folder = join(dataDir(app), "recovery");
      const record = { contents: "unsaved \u201Cwords\u201D\r\n", path: null, name: null, baseModifiedMs: null, savedAtMs: 1765000000000 };
      assert.deepEqual(keptBase(await call(app, "write_recovery", { ...record, untitledId: "w1" }), "version"), { ok: { copyId: "new-w1" } });
      const file = join(folder, "new-w1.json");
      assert.equal(statSync(folder).mode & 0o777, 0o700);
      assert.equal(statSync(file).mode & 0o777, 0o600);
      // The record, then the writing program's token and process id (last), which reading leaves out.
      const onDisk = () => JSON.parse(readFileSync(file, "utf8"));
      assert.deepEqual(Object.keys(onDisk()), [...Object.keys(record), "writerId", "writerPid"]);
      assert.deepEqual({ ...onDisk(), writerId: undefined, writerPid: undefined }, { ...record, writerId: undefined, writerPid: undefined });
      assert.match(onDisk().writerId, /^[0-9a-f]{16}$/);
      assert.ok(Number.isInteger(onDisk().writerPid));
      assert.deepEqual(await call(app, "read_recovery"), { ok: { ...record, copyId: "new-w1", copyIds: ["new-w1"] } });
      const second = { ...record, contents: "more", path: "/tmp/a.fountain", name: "a.fountain", baseModifiedMs: 5 };
      const other = (await call(app, "write_recovery", second)).ok.copyId;
      // A saved script's copy is named by its path and this program's token.
      assert.equal(other.replace(/^script-[0-9a-f]{64}-/, ""), onDisk().writerId);
      assert.equal(statSync(join(folder, `${other}.json`)).mode & 0o777, 0o600);
      assert.equal(onDisk().contents, record.contents, "the other script's copy is its own");

      for (const malformed of ["{\"contents\": \"x\"", "{\"contents\": 3, \"savedAtMs\": 1}", "{\"savedAtMs\": 1}", ""]) {
        writeFileSync(file, malformed);
        assert.deepEqual(await call(app, "read_recovery", { copyId: "new-w1" }), { ok: null }, malformed);
      }
      assert.deepEqual(await call(app, "clear_recovery", { copyId: "new-w1" }), { ok: null });
      assert.ok(!existsSync(file));
      assert.deepEqual(await call(app, "clear_recovery", { copyId: "new-w1" }), { ok: null }, "clearing twice is fine");
      assert.equal((await call(app, "read_recovery")).ok.contents, "more");
    });
  });

  it("reopen_last_script after a restart with the same data folder", async () => {
    const dir = folder();
    const pilot = join(dir, "pilot.fountain");
    writeFileSync(pilot, "FADE IN:\n");
    const dataHome = freshDataHome();
    const dialogs = scriptedDialogs();
    dialogs.answer({ answer: pilot, expect: "open" });
    try {
      await withApp(x.display, async (app) => {
        assert.deepEqual(await call(app, "reopen_last_script"), { ok: { kind: "none" } });
        await call(app, "open_file_dialog");
        assert.deepEqual(await call(app, "set_last_script", { path: pilot }), { ok: null });
      }, { dataHome, env: dialogs.env, closeOptions: { keepData: true } });

      await withApp(x.display, async (app) => {
        assert.deepEqual(keptBase(await call(app, "reopen_last_script")), {
          ok: { kind: "opened", path: pilot, name: "pilot.fountain", contents: "FADE IN:\n", ...stampOf(pilot) },
        });
        // Reopened means approved: it may be saved without a dialog.
        assert.equal(
          (await call(app, "save_file", { path: pilot, contents: "FADE OUT.\n", expectedModifiedMs: null, overwriteChanged: false })).ok?.kind,
          "saved",
        );
      }, { dataHome, closeOptions: { keepData: true } });

      unlinkSync(pilot);
      await withApp(x.display, async (app) => {
        assert.deepEqual(await call(app, "reopen_last_script"), { ok: { kind: "missing", path: pilot, name: "pilot.fountain" } });
        assert.deepEqual(await call(app, "set_last_script", { path: null }), { ok: null });
        assert.deepEqual(await call(app, "reopen_last_script"), { ok: { kind: "none" } });
      }, { dataHome });
    } finally {
      rmSync(dataHome, { recursive: true, force: true });
    }
  });
});

describe("bad input", () => {
  it("odd paths: not UTF-8, \"..\", a symlink, a file or folder gone between open and save", async () => {
    const dir = folder();
    const dialogs = scriptedDialogs();
    const odd = Buffer.concat([Buffer.from(`${dir}/sc`), Buffer.from([0xff]), Buffer.from(".fountain")]);
    writeFileSync(odd, "INT. ODD - DAY\n");
    const plain = join(dir, "plain.fountain");
    writeFileSync(plain, "INT. PLAIN - DAY\n");
    const target = join(dir, "target.fountain");
    writeFileSync(target, "the linked words\n", { mode: 0o640 });
    const link = join(dir, "link.fountain");
    symlinkSync(target, link);
    const gone = join(dir, "gone.fountain");
    writeFileSync(gone, "soon gone\n");
    const sub = join(dir, "sub");
    mkdirSync(sub);
    const inSub = join(sub, "x.fountain");
    writeFileSync(inSub, "in a folder that goes\n");

    await withApp(x.display, async (app) => {
      // A name that is not UTF-8, chosen in the dialog (given as a file URI, as GTK hands it over).
      dialogs.answer({ answer: `file://${dir}/sc%FF.fountain`, uri: true });
      const opened = await call(app, "open_file_dialog");
      assert.deepEqual(keptBase(opened), {
        ok: { path: `${dir}/sc\uFFFD.fountain`, name: "sc\uFFFD.fountain", contents: "INT. ODD - DAY\n", ...stampOf(odd) },
      });
      // The page only has the replaced text: it names no file on disk, so saving under it is refused.
      assert.deepEqual(
        await call(app, "save_file", { path: opened.ok.path, contents: "x", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );
      assert.equal(readFileSync(odd, "utf8"), "INT. ODD - DAY\n");
      assert.ok(!existsSync(join(dir, "sc\uFFFD.fountain")));

      // The recent list keeps being saved after that name.
      dialogs.answer({ answer: plain });
      assert.equal((await call(app, "open_file_dialog")).ok?.path, plain);
      assert.ok(readFileSync(join(dataDir(app), "recent-files.json"), "utf8").includes(JSON.stringify(plain)));

      // ".." is not resolved: the same file through another spelling is not approved.
      const dotted = join(dir, "sub") + "/../plain.fountain";
      assert.deepEqual(
        await call(app, "save_file", { path: dotted, contents: "x", expectedModifiedMs: null, overwriteChanged: true }),
        { err: refusals.saveFirst },
      );
      assert.deepEqual(await call(app, "open_recent_file", { path: dotted }), { err: refusals.notRecent });
      assert.equal(readFileSync(plain, "utf8"), "INT. PLAIN - DAY\n");

      // A symlink: the save writes the file it points to, which keeps its mode; the link stays a link.
      dialogs.answer({ answer: link });
      assert.equal((await call(app, "open_file_dialog")).ok?.contents, "the linked words\n");
      assert.equal((await call(app, "save_file", { path: link, contents: "saved words\n", expectedModifiedMs: null, overwriteChanged: false })).ok?.kind, "saved");
      assert.ok(lstatSync(link).isSymbolicLink(), "the link stays a link");
      assert.equal(readFileSync(target, "utf8"), "saved words\n");
      assert.equal(statSync(target).mode & 0o777, 0o640, "the linked file keeps its mode");

      // Deleted between open and save: nothing is reported changed; the save puts the words back.
      dialogs.answer({ answer: gone });
      const goneOpened = (await call(app, "open_file_dialog")).ok;
      unlinkSync(gone);
      assert.deepEqual(await call(app, "file_modified", { path: gone }), { ok: null });
      assert.equal((await call(app, "save_file", { path: gone, contents: "kept words\n", expectedModifiedMs: goneOpened.modifiedMs, overwriteChanged: false })).ok?.kind, "saved");
      assert.equal(readFileSync(gone, "utf8"), "kept words\n");

      // Its folder deleted: the writer is told, and told what to do.
      dialogs.answer({ answer: inSub });
      await call(app, "open_file_dialog");
      rmSync(sub, { recursive: true });
      assert.deepEqual(
        await call(app, "save_file", { path: inSub, contents: "x", expectedModifiedMs: null, overwriteChanged: false }),
        { err: "The folder for \u201Cx.fountain\u201D isn't there any more. Choose another folder with Save As." },
      );
      assert.deepEqual(await call(app, "open_recent_file", { path: inSub }), {
        err: "\u201Cx.fountain\u201D isn't there any more. It may have been moved, renamed or deleted.",
      });
      assert.ok(logLines(app).some((l) => l.includes("Save failed for \"x.fountain\"")), "the details are logged");
    }, { env: dialogs.env });
  });
});

describe("files that are no script", () => {
  it("each gets its sentence, nothing hangs, and none becomes approved", async () => {
    const dir = folder();
    const limit = 16 * 1024 * 1024;
    const exact = join(dir, "exact.fountain");
    writeFileSync(exact, "");
    truncateSync(exact, limit); // NUL bytes are valid UTF-8: exactly at the limit, it opens
    const big = join(dir, "big.fountain");
    writeFileSync(big, "");
    truncateSync(big, limit + 1);
    const binary = join(dir, "scan.fountain");
    writeFileSync(binary, Buffer.from([0xef, 0xbb, 0xbf, 0x49, 0x4e, 0x54, 0xc3, 0x28]));
    const fifo = join(dir, "pipe.fountain");
    execFileSync("mkfifo", [fifo]);
    const sub = join(dir, "drafts");
    mkdirSync(sub);
    const cases = [
      [big, "\u201Cbig.fountain\u201D is too large to be a script (over 16 MB), so QuillFrame Writer won't open it."],
      [binary, "\u201Cscan.fountain\u201D isn't plain text, so QuillFrame Writer can't open it without risking the words in it. Scripts from Final Draft or Word come in through Import."],
      [fifo, "Could not open \u201Cpipe.fountain\u201D: not a regular file"],
      [sub, "Could not open \u201Cdrafts\u201D: Is a directory (os error 21)"],
      [join(dir, "never.fountain"), "\u201Cnever.fountain\u201D isn't there any more. It may have been moved, renamed or deleted."],
    ];
    const dialogs = scriptedDialogs();
    await withApp(x.display, async (app) => {
      for (const [path, message] of cases) {
        dialogs.answer({ answer: path });
        assert.deepEqual(await call(app, "open_file_dialog"), { err: message }, path);
        assert.deepEqual(await call(app, "open_recent_file", { path }), { err: refusals.notRecent }, path);
      }
      assert.deepEqual(await call(app, "recent_files"), { ok: [] });

      // The largest script there may be crosses the channel whole (16 MiB: on a busy machine that takes
      // longer than the driver's default 30 s wait for a script, which is only a hang guard).
      await app.driver.setTimeouts({ script: 300000 });
      dialogs.answer({ answer: exact });
      const opened = await app.driver.executeAsync(`const done = arguments[0];
        fetch('/__ipc/open_file_dialog', {method: 'POST', body: '{}'}).then(r => r.json())
          .then(a => done(a.ok ? {length: a.ok.contents.length, name: a.ok.name} : a), e => done(String(e)));`);
      assert.deepEqual(opened, { length: limit, name: "exact.fountain" });
    }, { env: dialogs.env });
  });

  it("names at the file-name length limit save; one byte over is refused and leaves nothing behind", async () => {
    const dir = folder();
    const longest = join(dir, `${"n".repeat(255 - ".fountain".length)}.fountain`);
    const tooLong = join(dir, `${"n".repeat(256 - ".fountain".length)}.fountain`);
    const dialogs = scriptedDialogs();
    await withApp(x.display, async (app) => {
      dialogs.answer({ answer: longest });
      assert.equal((await call(app, "save_file_as", { contents: "long\n", suggestedName: "long" })).ok?.path, longest);
      assert.equal(readFileSync(longest, "utf8"), "long\n");
      const again = await call(app, "save_file", { path: longest, contents: "longer\n", expectedModifiedMs: null, overwriteChanged: false });
      assert.equal(again.ok?.kind, "saved");
      assert.equal(readFileSync(longest, "utf8"), "longer\n");

      dialogs.answer({ answer: tooLong });
      const refused = await call(app, "save_file_as", { contents: "x", suggestedName: "long" });
      assert.match(refused.err ?? "", /^Could not save \u201Cn+\.fountain\u201D: File name too long \(os error 36\)$/);
      assert.deepEqual(readdirSync(dir), [longest.slice(dir.length + 1)]);
    }, { env: dialogs.env });
  });
});

describe("the GTK file chooser", () => {
  it("a real open dialog answered with xdotool gives the OpenedFile", async () => {
    const dir = folder();
    const pilot = join(dir, "real dialog.fountain");
    writeFileSync(pilot, "INT. REAL DIALOG - DAY\n");
    await withApp(x.display, async (app) => {
      const main = (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--name", "^(QuillFrame Writer|.* — QuillFrame Writer)$"])).trim();
      await app.driver.execute(`window.__opened = 'waiting';
        fetch('/__ipc/open_file_dialog', {method: 'POST', body: '{}'})
          .then(r => r.json()).then(a => window.__opened = a, e => window.__opened = String(e));`);
      const chooser = await waitFor(async () => {
        const ids = (await runOnDisplay(x.display, "xdotool", ["search", "--onlyvisible", "--classname", "quillframe-writer"]).catch(() => ""))
          .split("\n").filter((id) => id && id !== main);
        return ids[0];
      }, { timeoutMs: 10000, what: "the file chooser" });
      await sleep(500);
      await runOnDisplay(x.display, "xdotool", ["windowfocus", "--sync", chooser]);
      await runOnDisplay(x.display, "xdotool", ["key", "--window", chooser, "ctrl+l"]);
      await sleep(300);
      await runOnDisplay(x.display, "xdotool", ["type", "--delay", "20", pilot]);
      await sleep(300);
      await runOnDisplay(x.display, "xdotool", ["key", "Return"]);
      const answer = await waitFor(async () => {
        const a = await app.driver.execute("return window.__opened");
        return a === "waiting" ? null : a;
      }, { timeoutMs: 10000, what: "the dialog's answer" });
      assert.deepEqual(keptBase(answer), {
        ok: { path: pilot, name: "real dialog.fountain", contents: "INT. REAL DIALOG - DAY\n", ...stampOf(pilot) },
      });
    });
  });
});
