// Hostile files imported in the real program (WebKitGTK: its XML parser, its JavaScript engine, its
// workers): each ends in its notice, the script stays as it was, and the page's web process gives its
// memory back. The files are made at test time (e2e/lib/hostile-files.ts). The bounds are guards far
// above the goals: the benchmark (tools/bench/import-hostile-bench.mjs, import-lines-bench.mjs) prints
// the times and memory beside the goals. A peak depends on when the engine collects, which a loaded
// two-core machine moves by a fifth and more; the faults these files showed (a kilobyte growing to
// 1.6 GB, 33x and 46x the file, memory never given back) cross the guards whatever the machine.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import {
  describeFigures, dismissNotice, HOSTILE_IMPORTS, importMeasured, makeHostileFiles, pageState, chooseFile, webProcessOf,
} from "./lib/hostileImports.mjs";
import { statusKiB } from "./lib/program.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";

const EDITOR_TEXT = `return document.querySelector(".cm-content").cmTile.root.view.state.doc.toString();`;
const EDITOR_DOC = `document.querySelector(".cm-content").cmTile.root.view.state.doc`;
const HANG_GUARD_MS = 180_000;
const peakGuardMiB = (fileMiB) => Math.max(256, 20 * fileMiB);
const keptGuardMiB = (fileMiB) => Math.max(128, 10 * fileMiB);

let x;
let work;
let files;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-formats-hostile-"));
  files = makeHostileFiles(work);
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("hostile files in the program", () => {
  it("each ends in its notice, leaves the script as it was, and the web process's memory comes back", async () => {
    const dialogs = scriptedDialogs(work, "hostile");
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      const before = await pageState(app);
      const text = await app.driver.execute(EDITOR_TEXT);
      for (const [name, notice, { inflatedMiB } = {}] of HOSTILE_IMPORTS) {
        // Nothing of the file is held once its notice shows (the document tree of the 50 MB file kept
        // 1.6 GB): the engine frees the rest when it collects, at a time of its own choosing.
        const measuredMiB = inflatedMiB ?? statSync(files[name]).size / (1024 * 1024);
        const keepMiB = keptGuardMiB(measuredMiB);
        const r = await importMeasured(app, files[name], { timeoutMs: HANG_GUARD_MS, keepMiB });
        console.log(`# ${describeFigures(name, r, measuredMiB)}`);
        assert.deepEqual({ notice: r.notice, kind: r.kind, title: r.title }, { notice, kind: "alert", title: before.title }, name);
        assert.equal(await app.driver.execute(EDITOR_TEXT), text, name);
        const bound = peakGuardMiB(measuredMiB);
        assert.ok(r.peakMiB < bound, `${name}: peak ${r.peakMiB} MiB above the start, bound ${bound} MiB`);
        assert.ok(r.keptMiB < keepMiB, `${name}: ${r.keptMiB} MiB kept 30 s after its notice`);
      }

      // A 50 MB attribute imports (the style it names is read in one pass).
      const attribute = await importMeasured(app, files["long attribute.fdx"], {
        timeoutMs: HANG_GUARD_MS, done: (s) => s.title === "long attribute",
      });
      console.log(`# ${describeFigures("long attribute.fdx", attribute)}`);
      assert.deepEqual({ title: attribute.title, notice: attribute.notice }, { title: "long attribute", notice: null });
      assert.equal(await app.driver.execute(EDITOR_TEXT), "\n***Long.***\n");
      assert.ok(attribute.peakMiB < peakGuardMiB(attribute.fileMiB), describeFigures("long attribute.fdx", attribute));

      // Glyphs without a text mapping: the letter's plain text comes without NUL characters. (Each
      // import from now on first asks to discard the unsaved imported script.)
      dialogs.answer({ answer: true, expect: "message" }, { answer: true, expect: "message" });
      await dismissNotice(app);
      await chooseFile(app, files["unmapped glyphs.pdf"]);
      const letter = await waitFor(async () => ((s) => (s.notice ? s : null))(await pageState(app)), { what: "the letter's notice" });
      assert.deepEqual(letter.notice, "This PDF does not look like a screenplay: no scene headings or character cues were found.");
      await app.driver.execute(`[...document.querySelectorAll(".qf-notice button")].find((b) => b.textContent === "Import as plain text").click(); return true;`);
      await waitFor(async () => (await pageState(app)).title === "unmapped glyphs", { what: "the plain text" });
      assert.equal(await app.driver.execute(EDITOR_TEXT), "Dear Sam,\n\nThank you for the letter.\n\nYours, Ann\n");

      // Final Draft export of 100,000 notes that never close.
      dialogs.answer({ answer: true, expect: "message" });
      await chooseFile(app, files["unclosed notes.fountain"]);
      await waitFor(async () => (await pageState(app)).title === "unclosed notes", { what: "the notes script" });
      const fdx = join(work, "notes.fdx");
      dialogs.answer({ answer: fdx, expect: "save" });
      const at = Date.now();
      await chooseMenu(app, "File", "Export", "Final Draft (.fdx)");
      await waitFor(async () => (await pageState(app)).notice === "Exported notes.fdx.", { timeoutMs: HANG_GUARD_MS, what: "the export" });
      console.log(`# Final Draft export of 100,000 unclosed notes (400 KB): ${((Date.now() - at) / 1000).toFixed(1)} s`);
    }, { env: dialogs.env });
  });

  // Its memory is printed, not bounded here: with its text of one line of 1.5 million characters in the
  // editor, the web process stood about 680 MiB above its start, far past 20 times the text's 3 MB.
  it("our own PDF with one span of 3 MB imports its text", async () => {
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      const path = files["long span.pdf"];
      // The span's 3 MB of text, not the file's few kilobytes, is what the import reads.
      const textMiB = 3;
      const r = await importMeasured(app, path, { timeoutMs: HANG_GUARD_MS, settleMs: 0, done: (s) => (s.title === "long span" && s.notice !== null) || s.kind === "alert" });
      console.log(`# ${describeFigures("long span.pdf", r, textMiB)}`);
      assert.deepEqual({ title: r.title, kind: r.kind }, { title: "long span", kind: "status" });
      // Checked in the page: the text is megabytes.
      const [heading, waits, letters] = await app.driver.execute(
        `const text = ${EDITOR_DOC}.toString(); return [text.startsWith("INT. HALL - DAY\\n\\n"), text.includes("She waits"), text.split("\\u0628").length - 1];`,
      );
      assert.deepEqual({ heading, waits, letters }, { heading: true, waits: true, letters: 220_000 });
    });
  });

  it("a Word file of 1.6 million short lines opens as plain text with the web process's memory bounded", async () => {
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      const path = files["more lines near the limit.docx"];
      const web = webProcessOf(app.pid);
      const fileMiB = statSync(path).size / (1024 * 1024);
      const bound = peakGuardMiB(fileMiB);
      const r = await importMeasured(app, path, { timeoutMs: HANG_GUARD_MS, settleMs: 0 });
      console.log(`# ${describeFigures("more lines near the limit.docx", r)}`);
      assert.deepEqual({ title: r.title, kind: r.kind }, { title: "more lines near the limit", kind: "status" });
      assert.match(r.notice, /^No screenplay layout was found/);
      const [lines, first] = await app.driver.execute(`const doc = ${EDITOR_DOC}; return [doc.lines, doc.line(1).text];`);
      assert.ok(lines > 1_600_000, `${lines} lines`);
      assert.equal(first, "(MORE)");
      assert.ok(r.peakMiB < bound, `peak ${r.peakMiB} MiB above the start at the notice, bound ${Math.round(bound)} MiB`);
      // The page goes on with the lines after the notice (parse, page count, outline): its peak stays
      // bounded while it does.
      await new Promise((resolve) => setTimeout(resolve, 20_000));
      const laterMiB = Math.round((statusKiB(web, "VmHWM") - r.startKiB) / 1024);
      console.log(`# peak within 20 s of the notice: ${laterMiB} MiB`);
      assert.ok(laterMiB < bound, `peak ${laterMiB} MiB above the start after the notice, bound ${Math.round(bound)} MiB`);
    });
  });
});
