// The read view and the editor show what the PDF prints, in the real program: right-to-left headings and
// lines drawn a run of one face at a time (words with blanks between them together), right to left, in the installed faces the PDF uses (loaded when Read opens);
// a Hebrew line laid out right to left in the editor, its full stop at its left end; a wrapped line of a
// Hebrew speech that begins with a Latin word kept right to left, and one that holds only a number; a long Thai speech broken between words. A screenshot of the read view goes to e2e/artifacts/read-view-alphabets.png.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startDisplay, waitFor, withApp } from "./lib/launcher.mjs";

const artifacts = join(resolve(dirname(fileURLToPath(import.meta.url)), ".."), "e2e/artifacts");

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-read-alphabets-"));
  mkdirSync(artifacts, { recursive: true });
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const THAI = "ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็นครับ แล้วก็จะแวะซื้อกาแฟที่ร้านหัวมุมถนนด้วยครับ";
const SCRIPT = [
  "INT. בית קפה - יום",
  "",
  "הוא יושב ליד החלון.",
  "",
  "EXT. القاهرة - ليل",
  "",
  "AMIRA",
  "القاهرة بهدوء",
  "",
  "RAVI",
  "रवि दुनिया क्षत्रिय नमस्ते",
  "",
  "SOMCHAI",
  THAI,
  "",
  "MEI",
  "你好，世界。",
  "",
  "YOSSI",
  `${"שלום ".repeat(7)}hello עולם.`,
  "",
  "DAVID",
  `${"שלום ".repeat(6)}עולם 131.`,
  "",
].join("\n");

const pressMode = (app, label) =>
  app.driver.execute(
    `const b = [...document.querySelectorAll(".writer-toolbar__mode")].find((b) => b.textContent === arguments[0]); b.click(); return true;`,
    [label],
  );

async function chooseFile(app, path) {
  const value = await app.driver.command("POST", "/element", { using: "css selector", value: "input[data-testid=import-input]" });
  const id = Object.values(value)[0];
  await app.driver.command("POST", `/element/${id}/value`, { text: path });
}

// Each read-view line holding `word`: its boxes in DOM order with their text, direction, family and
// left edge relative to the line, and the width of a cell.
const READ_LINE = `
  const line = [...document.querySelectorAll(".writer-read__run")].find((r) => r.textContent.includes(arguments[0]));
  if (!line) return null;
  const left = line.getBoundingClientRect().left;
  const probe = document.createElement("span"); probe.textContent = "M"; line.append(probe);
  const cell = probe.getBoundingClientRect().width; probe.remove();
  return { cell, boxes: [...line.querySelectorAll(".writer-read__cell")].map((b) => ({ text: b.textContent, dir: getComputedStyle(b).direction,
    family: b.style.fontFamily, cellAt: Number(b.dataset.cell), x: b.getBoundingClientRect().left - left })) };`;

describe("the read view and the editor in right-to-left and unspaced alphabets", () => {
  it("show Hebrew and Arabic right to left, each run of one face at its own width after the one before, and Thai broken between words", async () => {
    const source = join(work, "Read Alphabets.fountain");
    writeFileSync(source, SCRIPT);
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      await chooseFile(app, source);
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1")?.textContent === "Read Alphabets"`),
        { timeoutMs: 30_000, what: "the imported script" });

      // The editor: the Hebrew line reads right to left, its full stop at its left end.
      const editorLine = await app.driver.execute(`
        const line = [...document.querySelectorAll(".cm-line")].find((l) => l.textContent === "הוא יושב ליד החלון.");
        const range = document.createRange();
        const text = line.firstChild.nodeType === 3 ? line.firstChild : line.querySelector("*").firstChild;
        const at = (i) => { range.setStart(text, i); range.setEnd(text, i + 1); return range.getBoundingClientRect().left; };
        return { direction: getComputedStyle(line).direction, stop: at(text.length - 1), first: at(0) };`);
      assert.equal(editorLine.direction, "rtl");
      assert.ok(editorLine.stop < editorLine.first, `the full stop left of the first letter: ${JSON.stringify(editorLine)}`);

      await pressMode(app, "Read");
      await waitFor(() => app.driver.execute(`return document.querySelectorAll(".writer-read__sheet .writer-read__run").length > 0`), { what: "the read view's pages" });
      // The installed faces the PDF uses come in once Read shows their characters.
      await waitFor(() => app.driver.execute(`return [...document.querySelectorAll(".writer-read__cell[dir=rtl]")].every((b) => b.style.fontFamily.includes("QuillFrame Read"))`),
        { timeoutMs: 30_000, what: "the fallback faces in the read view" });

      for (const [word, order] of [["בית", ["יום", "בית קפה"]], ["EXT.", ["ليل", "القاهرة"]], ["بهدوء", ["القاهرة بهدوء"]]]) {
        const line = await app.driver.execute(READ_LINE, [word]);
        const rtl = line.boxes.filter((b) => b.dir === "rtl");
        assert.deepEqual(rtl.map((b) => b.text), order, `${word}: words right to left`);
        // The first after Latin text at its cell, within a quarter cell (the screenplay font's advance rounds
        // a little apart from 0.6 em); each run after the one before at its own width, so never right of its cell.
        assert.ok(Math.abs(rtl[0].x - rtl[0].cellAt * line.cell) < line.cell / 4, `${rtl[0].text} at cell ${rtl[0].cellAt}: ${rtl[0].x}px, cells of ${line.cell}px`);
        for (const b of rtl) assert.ok(b.x < b.cellAt * line.cell + line.cell / 4, `${b.text} not right of cell ${b.cellAt}: ${b.x}px, cells of ${line.cell}px`);
        for (let i = 1; i < rtl.length; i++) assert.ok(rtl[i].x > rtl[i - 1].x, `${word}: boxes left to right in the order shown`);
      }

      // Every line of other faces stays within its cells (one wider than they are is narrowed as a whole, as
      // the PDF does), and none is widened: each run at its face's own width (measured once the PDF's faces
      // are drawn: a line narrowed in another face first is measured again).
      const lines = await app.driver.execute(`return [...document.querySelectorAll(".writer-read__run[data-cells]")].map((l) => ({
        text: l.textContent, width: l.getBoundingClientRect().width, room: Number(l.dataset.cells) * parseFloat(getComputedStyle(l).fontSize) * 0.6,
        scale: l.style.transform, widths: [...l.querySelectorAll(".writer-read__fit")].map((f) => f.parentElement.style.width) }))`);
      assert.ok(lines.length > 0);
      assert.deepEqual(lines.filter((l) => l.width > l.room + 0.5).map((l) => l.text), []);
      for (const l of lines) {
        const scale = /scaleX\(([\d.e-]+)\)/.exec(l.scale);
        assert.ok(scale === null || Number(scale[1]) < 1, `${l.text}: ${l.scale}`);
        assert.deepEqual(l.widths.filter((w) => w !== ""), [], `${l.text}: runs at their own width`);
      }

      // A wrapped line of a Hebrew speech that begins with a Latin word keeps the speech's direction:
      // "hello" at its right end, the full stop at its left end.
      const wrapped = await app.driver.execute(`
        const line = [...document.querySelectorAll(".writer-read__run")].find((r) => r.textContent.includes("hello"));
        const text = [...line.childNodes].find((n) => n.nodeType === 3 && n.textContent.includes("hello"));
        const range = document.createRange();
        const at = text.textContent.indexOf("hello");
        range.setStart(text, at); range.setEnd(text, at + 5);
        const box = [...line.querySelectorAll(".writer-read__cell")].find((b) => b.textContent.includes("עולם"));
        return { order: line.textContent, hello: range.getBoundingClientRect().left, hebrew: box.getBoundingClientRect().left };`);
      assert.ok(wrapped.order.startsWith("."), wrapped.order);
      assert.ok(wrapped.hebrew < wrapped.hello, JSON.stringify(wrapped));

      // A wrapped line of a Hebrew speech that holds only a number and a full stop keeps the speech's
      // direction too: the full stop at its left end, as the editor shows it.
      const number = await app.driver.execute(`return [...document.querySelectorAll(".writer-read__run")].map((r) => r.textContent).filter((t) => t.includes("131"))`);
      assert.deepEqual(number, [".131"]);

      // The Thai speech: its rows break between words, none starts with a vowel sign or a mark.
      const thaiRows = await app.driver.execute(`return [...document.querySelectorAll(".writer-read__run")].map((r) => r.textContent).filter((t) => /[\\u0e00-\\u0e7f]/.test(t))`);
      assert.ok(thaiRows.length >= 2, thaiRows.join("\n"));
      assert.equal(thaiRows.join("").replace(/ /g, ""), THAI.replace(/ /g, ""));
      for (const row of thaiRows) assert.doesNotMatch(row, /^[\u0e30-\u0e3a\u0e45\u0e47-\u0e4e]/u, row);
      assert.ok(thaiRows.some((row) => row.includes("สาธารณะ")), `สาธารณะ whole: ${thaiRows.join(" / ")}`);

      await app.driver.executeAsync(`const done = arguments[0]; document.querySelector(".writer-read__sheet[aria-label='Page 1']").scrollIntoView();
        requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
      writeFileSync(join(artifacts, "read-view-alphabets.png"), await app.driver.screenshot());
    });
  });
});
