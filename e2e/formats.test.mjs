// End-to-end tests of import and export in the real program: files chosen in the page's hidden file
// input (WebDriver sends the path), exports written through the native save dialog (scripted with
// QF_TEST_DIALOGS) and checked with pdfinfo, xmllint and their bytes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";
import { scriptedDialogs as scriptedDialogsIn } from "./lib/scriptedDialogs.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-formats-"));
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const scriptedDialogs = (name) => scriptedDialogsIn(work, name);

// Counts the workers the page starts, the answers they send and the ones it ends, to tell the worker
// path from the in-page fallback; and the longest pause of the page's thread, probed by a 4 ms timer.
const PROBES = `
window.__qfWorkers = { started: 0, results: 0, ended: 0 };
const Native = window.Worker;
window.Worker = class extends Native {
  constructor(...args) {
    super(...args);
    window.__qfWorkers.started++;
    this.addEventListener("message", (e) => { if (e.data && e.data.type === "result") window.__qfWorkers.results++; });
  }
  terminate() {
    window.__qfWorkers.ended++;
    super.terminate();
  }
};
window.__qfPause = { gaps: [], last: performance.now() };
setInterval(() => {
  const now = performance.now();
  const p = window.__qfPause;
  if (now - p.last > 20) p.gaps.push([now, now - p.last]);
  p.last = now;
}, 4);
let shownTitle = null;
new MutationObserver(() => {
  const title = document.querySelector(".writer-title-bar h1")?.textContent ?? null;
  if (title !== shownTitle && window.__qfTitleAt === undefined) window.__qfTitleAt = performance.now();
  shownTitle = title;
}).observe(document.body, { subtree: true, characterData: true, childList: true });
return true;`;

// The longest pauses of the page since the probe was reset: before the title changed (reading the
// file, making the export) and after it (the new script going into the editor).
const PAUSES = `const p = window.__qfPause; const at = window.__qfTitleAt ?? Infinity;
const longest = (gaps) => gaps.reduce((m, [, g]) => Math.max(m, g), 0);
return { before: longest(p.gaps.filter(([end]) => end <= at)), after: longest(p.gaps.filter(([end]) => end > at)) };`;
const RESET_PAUSES = "window.__qfPause.gaps = []; window.__qfTitleAt = undefined; return true;";
const waitForPage = (app) =>
  waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });

const EDITOR_TEXT = `const content = document.querySelector(".cm-content");
return content.cmTile.root.view.state.doc.toString();`;

async function chooseFile(app, path) {
  const value = await app.driver.command("POST", "/element", { using: "css selector", value: "input[data-testid=import-input]" });
  const id = Object.values(value)[0];
  await app.driver.command("POST", `/element/${id}/value`, { text: path });
}

const pageState = (app) =>
  app.driver.execute(`
    const bar = document.querySelector(".writer-title-bar");
    const notice = document.querySelector(".qf-notice");
    return { title: bar.querySelector("h1").textContent, stage: bar.querySelector(".writer-title-bar__stage").textContent,
             notice: notice ? notice.querySelector("p").textContent : null, kind: notice ? notice.getAttribute("role") : null };`);

const EXPORTS = { "Export PDF": "PDF", "Export Final Draft": "Final Draft (.fdx)", "Export Fountain": "Fountain" };
const click = (app, label) => chooseMenu(app, "File", "Export", EXPORTS[label]);

async function waitForNotice(app, test, what) {
  let state;
  await waitFor(async () => test((state = await pageState(app))), { timeoutMs: 60_000, what });
  return state;
}

function makeDocx(paragraphs) {
  const path = join(work, "Kitchen Scene.docx");
  execFileSync("/usr/bin/python3", [join(root, "ui/formats/testing/make_docx.py")], { input: JSON.stringify({ path, paragraphs }) });
  return path;
}

describe("import and export in the program", () => {
  it("imports a Word file as a new script, then exports it as PDF, Final Draft and Fountain", async () => {
    const docx = makeDocx([
      { text: "INT. KITCHEN - NIGHT" },
      { text: "The kettle screams." },
      { text: "MARY" },
      { text: "Who left this on?" },
      { text: "JOHN" },
      { text: "Not me \u2014 honest." },
    ]);
    const dialogs = scriptedDialogs("word");
    await withApp(x.display, async (app) => {
      await waitForPage(app);
      await app.driver.execute(PROBES);
      await chooseFile(app, docx);
      const imported = await waitForNotice(app, (s) => s.title === "Kitchen Scene" && s.notice !== null, "the imported script");
      assert.deepEqual(imported, {
        title: "Kitchen Scene", stage: "New script", kind: "status",
        notice: "Imported 1 page: 1 scene, 2 character cues, 2 lines of dialogue.",
      });
      const text = await app.driver.execute(EDITOR_TEXT);
      assert.equal(text, "INT. KITCHEN - NIGHT\n\nThe kettle screams.\n\nMARY\nWho left this on?\n\nJOHN\nNot me \u2014 honest.\n");
      // The Word file was converted in a worker of its own, ended once it answered.
      assert.deepEqual(await app.driver.execute("return window.__qfWorkers"), { started: 1, results: 1, ended: 1 });

      const pdf = join(work, "kitchen.pdf");
      const fdx = join(work, "kitchen.fdx");
      const fountain = join(work, "kitchen copy.fountain");
      dialogs.answer({ answer: pdf, expect: "save" }, { answer: fdx, expect: "save" }, { answer: fountain, expect: "save" });
      await click(app, "Export PDF");
      await waitForNotice(app, (s) => s.notice === "Exported kitchen.pdf.", "the PDF export");
      await click(app, "Export Final Draft");
      await waitForNotice(app, (s) => s.notice === "Exported kitchen.fdx.", "the Final Draft export");
      await click(app, "Export Fountain");
      await waitForNotice(app, (s) => s.notice === "Exported kitchen copy.fountain.", "the Fountain export");

      assert.deepEqual(dialogs.transcript().map((d) => [d.dialog, d.suggestedName]), [
        ["save", "Kitchen Scene.pdf"], ["save", "Kitchen Scene.fdx"], ["save", "Kitchen Scene copy.fountain"],
      ]);
      const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
      assert.match(info, /^Title:\s+Kitchen Scene$/m);
      assert.match(info, /^Pages:\s+1$/m);
      assert.match(execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" }), /Who left this on\?/);
      execFileSync("xmllint", ["--noout", fdx]);
      assert.match(readFileSync(fdx, "utf8"), /<Paragraph Type="Character"><Text>JOHN<\/Text><\/Paragraph>/);
      assert.deepEqual(readFileSync(fountain), Buffer.from(text, "utf8"));
      // The PDF was made in a worker started from a blob URL, not in the page (kept for later exports).
      assert.deepEqual(await app.driver.execute("return window.__qfWorkers"), { started: 2, results: 2, ended: 1 });

      // Hostile files end in an error notice; the script stays as it was.
      const broken = join(work, "broken.pdf");
      writeFileSync(broken, "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
      const latin1 = join(work, "old draft.txt");
      writeFileSync(latin1, Buffer.from([0x49, 0x4e, 0x54, 0x2e, 0x20, 0x43, 0x41, 0x46, 0xc9, 0x0a]));
      for (const [file, message] of [
        [broken, "That PDF could not be read. Save it again from the program that made it, upload a .docx or .fountain instead, or paste the text."],
        [latin1, "That file's text is not UTF-8, so it cannot be imported as it is. Save it again as UTF-8 text and choose it again."],
      ]) {
        dialogs.answer({ answer: true, expect: "message" });
        await chooseFile(app, file);
        const refused = await waitForNotice(app, (s) => s.kind === "alert", "the refusal");
        assert.deepEqual(refused, { title: "Kitchen Scene", stage: "New script", kind: "alert", notice: message });
        assert.equal(await app.driver.execute(EDITOR_TEXT), text);
        await app.driver.execute(`document.querySelector(".qf-notice button[aria-label=Dismiss]").click(); return true;`);
      }
    }, { env: dialogs.env });
  });

  it("an import of a path with no file behind it says the file isn't there, as Open does, not that it arrived empty", async () => {
    await withApp(x.display, async (app) => {
      await waitForPage(app);
      // The file chooser's location bar completed a typed name into one that does not exist. WebDriver
      // sends only paths that exist: the page is handed the file, which is gone before the page reads it.
      const gone = join(work, "keeperkeeper.pdf");
      writeFileSync(gone, "");
      await app.driver.execute(`const input = document.querySelector("input[data-testid=import-input]");
        input.addEventListener("change", (event) => event.stopPropagation(), { once: true });
        return true;`);
      await chooseFile(app, gone);
      rmSync(gone);
      await app.driver.execute(`document.querySelector("input[data-testid=import-input]").dispatchEvent(new Event("change", { bubbles: true })); return true;`);
      const state = await waitForNotice(app, (s) => s.notice !== null, "the import's notice");
      assert.equal(state.notice, "\u201ckeeperkeeper.pdf\u201d isn't there any more. It may have been moved, renamed or deleted.");
    });
  });

  it("reads Final Draft and Word files with their speeches as written, in WebKit's own XML parser", async () => {
    const fdx = join(work, "Brick.fdx");
    const para = (type, text, attributes = "") => `<Paragraph Type="${type}"${attributes}>${text}</Paragraph>`;
    writeFileSync(fdx, [
      `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>`,
      `<FinalDraft DocumentType="Script" Template="No" Version="5"><Content>`,
      para("Scene Heading", "<Text>INT. ROOF - NIGHT</Text>"),
      para("Action", "<Text>BRICK BRADDOCK\n&amp; DICK STEEL IN</Text>", ` Alignment="Center"`),
      para("Character", "<Text>STEEL</Text>"),
      para("Parenthetical", "<Text>quietly</Text>"),
      para("Dialogue", `<Text Style="Italic">She needs a special </Text><Text Style="Bold+Italic">special</Text><Text Style="Italic"> man.</Text>`),
      para("Dialogue", "<Text></Text>"),
      para("Dialogue", "<Text>Go.</Text>"),
      `<Paragraph><DualDialogue>${para("Character", "<Text>BRICK</Text>")}${para("Dialogue", "<Text>Left.</Text>")}${para("Character", "<Text>STEEL</Text>")}${para("Dialogue", "<Text>Right.</Text>")}</DualDialogue></Paragraph>`,
      `</Content></FinalDraft>`,
    ].join("\n"));
    const docx = join(work, "River.docx");
    execFileSync("/usr/bin/python3", [join(root, "ui/formats/testing/make_docx.py")], {
      input: JSON.stringify({
        path: docx,
        paragraphs: [
          ["EXT. RIVER - DAY", 0], ["A RIVER.", 12], ["Water runs under the bridge.", 12], ["BOB", 12], ["Look at it.", 0],
          ["THE BEAST.", 12], ["It rises from the water.", 12],
        ].map(([text, space]) => ({ text, space_before_pt: space })),
      }),
    });
    const dialogs = scriptedDialogs("speeches");
    await withApp(x.display, async (app) => {
      await waitForPage(app);
      await chooseFile(app, fdx);
      await waitForNotice(app, (s) => s.title === "Brick", "the Final Draft import");
      assert.equal(
        await app.driver.execute(EDITOR_TEXT),
        "\nINT. ROOF - NIGHT\n\n\n> BRICK BRADDOCK <\n> & DICK STEEL IN <\n\nSTEEL\n(quietly)\n" +
          "*She needs a special **special** man.*\n  \nGo.\n\nBRICK\nLeft.\n\nSTEEL ^\nRight.\n",
      );
      dialogs.answer({ answer: true, expect: "message" });
      await chooseFile(app, docx);
      const state = await waitForNotice(app, (s) => s.title === "River" && s.notice !== null, "the Word import");
      assert.equal(state.notice, "Imported 1 page: 1 scene, 1 character cue, 1 line of dialogue.");
      assert.equal(
        await app.driver.execute(EDITOR_TEXT),
        "EXT. RIVER - DAY\n\n!A RIVER.\n\nWater runs under the bridge.\n\nBOB\nLook at it.\n\n!THE BEAST.\n\nIt rises from the water.\n",
      );
    }, { env: dialogs.env });
  });

  it("prints and exports the writer's characters and every title-page value alike", async () => {
    const script = [
      "Title: Lamp Room", "Draftdate: 1 May", "Revisions: Blue pages", "Notes: Second pass", "",
      "INT. LAMP ROOM - NIGHT", "", "Email john_doe_smith@mail.com today.", "", "2 * 3 * 4 = 24", "", "* * *", "",
      "MARA", "It is *very* dark.", "",
    ].join("\n");
    const file = join(work, "Lamp Room.fountain");
    writeFileSync(file, script);
    const titleValues = ["Lamp Room", "1 May", "Blue pages", "Second pass"];
    const bodyLines = ["INT. LAMP ROOM - NIGHT", "Email john_doe_smith@mail.com today.", "2 * 3 * 4 = 24", "* * *", "MARA", "It is very dark."];
    const dialogs = scriptedDialogs("characters");
    await withApp(x.display, async (app) => {
      await waitForPage(app);
      await chooseFile(app, file);
      await waitFor(async () => (await app.driver.execute(EDITOR_TEXT)) === script, { timeoutMs: 60_000, what: "the imported script" });

      await app.driver.execute(`[...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === "Read").click(); return true;`);
      const sheets = await waitFor(async () => {
        const texts = await app.driver.execute(`return [...document.querySelectorAll(".writer-read__sheet")].map((sheet) =>
          [...sheet.querySelectorAll(".writer-read__run")].map((run) => run.textContent));`);
        return texts.length === 2 && texts[1].length > 0 ? texts : null;
      }, { timeoutMs: 30_000, what: "the read view's sheets" });
      for (const value of titleValues) assert.ok(sheets[0].includes(value), `"${value}" on the read view's title page`);
      assert.deepEqual(sheets[1], bodyLines);

      const pdf = join(work, "lamp.pdf");
      const fdx = join(work, "lamp.fdx");
      dialogs.answer({ answer: pdf, expect: "save" }, { answer: fdx, expect: "save" });
      await click(app, "Export PDF");
      await waitForNotice(app, (s) => s.notice === "Exported lamp.pdf.", "the PDF export");
      await click(app, "Export Final Draft");
      await waitForNotice(app, (s) => s.notice === "Exported lamp.fdx.", "the Final Draft export");

      const page = (n) => execFileSync("pdftotext", ["-layout", "-f", `${n}`, "-l", `${n}`, pdf, "-"], { encoding: "utf8" });
      for (const value of titleValues) assert.ok(page(1).includes(value), `"${value}" on the PDF's title page`);
      assert.deepEqual(page(2).split("\n").map((line) => line.trim()).filter(Boolean), bodyLines);

      execFileSync("xmllint", ["--noout", fdx]);
      const xml = readFileSync(fdx, "utf8");
      const texts = (part) => [...part.matchAll(/<Paragraph[^>]*>(.*?)<\/Paragraph>/g)].map((m) => m[1]);
      const [content, titlePage = ""] = xml.split("<TitlePage>");
      assert.deepEqual(texts(content), [
        "<Text>INT. LAMP ROOM - NIGHT</Text>", "<Text>Email john_doe_smith@mail.com today.</Text>", "<Text>2 * 3 * 4 = 24</Text>",
        "<Text>* * *</Text>", "<Text>MARA</Text>", `<Text>It is </Text><Text Style="Italic">very</Text><Text> dark.</Text>`,
      ]);
      for (const value of titleValues) assert.ok(texts(titlePage).includes(`<Text>${value}</Text>`), `"${value}" in the Final Draft title page`);
    }, { env: dialogs.env });
  });

  it("reads a 120-page script back from its own PDF in a worker, the page staying responsive", async () => {
    const scriptPath = join(work, "The Long Night.fountain");
    writeFileSync(scriptPath, execFileSync("npx", ["vite-node", "e2e/lib/generated-script.ts", "120"], { cwd: root }));
    const script = readFileSync(scriptPath, "utf8");
    const dialogs = scriptedDialogs("pdf");
    const pdf = join(work, "Long Night.pdf");
    await withApp(x.display, async (app) => {
      await waitForPage(app);
      await app.driver.execute(PROBES);
      await chooseFile(app, scriptPath);
      await waitForNotice(app, (s) => s.title === "The Long Night", "the imported script");
      await app.driver.execute("return new Promise((done) => setTimeout(done, 300))");
      assert.equal(await app.driver.execute(EDITOR_TEXT), script);

      dialogs.answer({ answer: pdf, expect: "save" }, { answer: true, expect: "message" });
      await app.driver.execute(RESET_PAUSES);
      await click(app, "Export PDF");
      await waitForNotice(app, (s) => s.notice === "Exported Long Night.pdf.", "the PDF export");
      const exportPause = (await app.driver.execute(PAUSES)).before;
      assert.match(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }), /^Pages:\s+12\d$/m);

      await app.driver.execute(RESET_PAUSES);
      await chooseFile(app, pdf);
      const state = await waitForNotice(app, (s) => s.title === "Long Night" && s.notice?.startsWith("Imported"), "the imported PDF");
      await app.driver.execute("return new Promise((done) => setTimeout(done, 500))");
      const importPauses = await app.driver.execute(PAUSES);
      assert.match(state.notice, /^Imported 12\d pages: 60 scenes, \d+ character cues, \d+ lines of dialogue\./);
      // The unsaved import was replaced only after the writer agreed to discard it.
      assert.equal(dialogs.transcript().at(-1).dialog, "message");
      const back = await app.driver.execute(EDITOR_TEXT);
      const headings = (t) => t.split("\n").filter((l) => /^(INT|EXT)\. /.test(l));
      assert.deepEqual(headings(back), headings(script));
      // Every cue comes back, the second speaker of each side-by-side pair marked as such.
      const cues = (t) => t.split("\n").filter((l, i, all) => i > 0 && all[i - 1] === "" && /^[A-Z][A-Z .]+( \^)?$/.test(l) && !/^(INT|EXT)\. |^CUT TO:|^FADE/.test(l));
      assert.deepEqual(cues(back), cues(script));
      assert.doesNotMatch(back, /\(MORE\)|CONT'D/);
      // One worker made the PDF, another read it; both answered.
      assert.deepEqual(await app.driver.execute("return window.__qfWorkers"), { started: 2, results: 2, ended: 0 });
      // The probe records pauses over 20 ms only.
      const ms = (pause) => (pause === 0 ? "under 20 ms" : `${pause.toFixed(0)} ms`);
      console.log(
        `longest pause of the page: ${ms(exportPause)} while making and saving the 120-page PDF; ` +
          `${ms(importPauses.before)} while reading it back, ${ms(importPauses.after)} while the editor took the new script`,
      );
    }, { env: dialogs.env });
  });
});
