// Every alphabet prints: a script mixing Cyrillic, Greek, Hebrew, Arabic, Chinese, Devanagari, Thai,
// decomposed accents and zero-width characters, imported and exported through File › Export › PDF in
// the real program, read back with pdftotext. The characters the screenplay font lacks print in the
// fonts of this computer (the test set-up installs DejaVu, WenQuanYi Micro Hei, Lohit Devanagari and
// TLWG Mono), found by the program through fontconfig and served to the page under its own scheme.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";

let x;
let work;
before(async () => {
  x = await startDisplay();
  work = mkdtempSync(join(tmpdir(), "qf-alphabets-"));
});
after(async () => {
  await x?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const SCRIPT = [
  "INT. КУХНЯ - НОЧЬ",
  "",
  "Ο Νίκος πίνει καφέ. Ζ\u200bΩ\ufeff.",
  "",
  "ДМИТРИЙ",
  "Привет, мир.",
  "",
  "YOSSI",
  "שלום עולם",
  "",
  "AMIRA",
  "مرحبا بالعالم",
  "",
  "RAVI",
  "नमस्ते दुनिया",
  "",
  "SOMCHAI",
  "สวัสดีครับ",
  "",
  "MEI",
  "你好，世界。",
  "",
  "MARIE",
  "CAFE\u0301 au lait, s'il vous pla\u0069\u0302t.",
  "",
  "BOB",
  "Hello there.",
  "",
].join("\n");

const pageState = (app) =>
  app.driver.execute(`
    const notice = document.querySelector(".qf-notice");
    return { title: document.querySelector(".writer-title-bar h1")?.textContent ?? null,
             notice: notice ? notice.querySelector("p").textContent : null };`);

async function chooseFile(app, path) {
  const value = await app.driver.command("POST", "/element", { using: "css selector", value: "input[data-testid=import-input]" });
  const id = Object.values(value)[0];
  await app.driver.command("POST", `/element/${id}/value`, { text: path });
}

/** Each word of page 1 with its left edge (pdftotext -bbox). */
function placedWords(pdf) {
  const html = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", pdf, "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({ text: m[2], x: Number(m[1]) }));
}

describe("a PDF of a script in many alphabets", () => {
  it("prints every letter in the computer's fonts, cues and dialogue at their columns", async () => {
    const source = join(work, "Many Alphabets.fountain");
    writeFileSync(source, SCRIPT);
    const pdf = join(work, "alphabets.pdf");
    const dialogs = scriptedDialogs(work, "alphabets");
    await withApp(x.display, async (app) => {
      await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
      await chooseFile(app, source);
      await waitFor(async () => (await pageState(app)).title === "Many Alphabets", { timeoutMs: 30_000, what: "the imported script" });
      dialogs.answer({ answer: pdf, expect: "save" });
      await chooseMenu(app, "File", "Export", "PDF");
      let state;
      await waitFor(async () => (state = await pageState(app)).notice?.startsWith("Exported alphabets.pdf"), { timeoutMs: 60_000, what: "the PDF export" });
      // Nothing printed as "?": no warning beside the notice.
      assert.equal(state.notice, "Exported alphabets.pdf.");

      // The font files are served only by the tokens the look-up gave out, never by a path.
      const served = await app.driver.executeAsync(`
        const done = arguments[arguments.length - 1];
        (async () => {
          const status = async (path) => (await fetch(path)).status;
          const answer = await (await fetch("/__ipc/fallback_fonts", { method: "POST", headers: { "content-type": "application/json" },
            body: JSON.stringify({ characters: { regular: "Ж" } }) })).json();
          const token = answer.ok.regular[0].font;
          return { token: /^[0-9a-f]{32}$/.test(token), file: await status("/__fonts/" + token),
                   path: await status("/__fonts/" + encodeURIComponent("/etc/passwd")),
                   unknown: await status("/__fonts/" + "0".repeat(32)) };
        })().then(done, (e) => done(String(e)));`);
      assert.deepEqual(served, { token: true, file: 200, path: 404, unknown: 404 });
    }, { env: dialogs.env });

    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    for (const word of ["КУХНЯ", "НОЧЬ", "Νίκος", "καφέ.", "ΖΩ.", "ДМИТРИЙ", "Привет,", "שלום", "עולם", "مرحبا", "بالعالم",
      "नमस्ते", "दुनिया", "สวัสดีครับ", "你好，世界。", "CAFÉ", "plaît."]) {
      assert.ok(text.includes(word), `${word} in:\n${text}`);
    }
    assert.ok(!text.includes("?"), `no "?" in:\n${text}`);
    // Right-to-left words read in logical order, in the order the line has them.
    const hebrew = text.split("\n").find((l) => l.includes("שלום"));
    assert.ok(hebrew.indexOf("שלום") < hebrew.indexOf("עולם"), hebrew);

    const words = placedWords(pdf);
    const at = (w) => words.find((p) => p.text === w)?.x;
    const cue = at("BOB");
    const speech = at("Hello");
    for (const name of ["ДМИТРИЙ", "YOSSI", "AMIRA", "RAVI", "SOMCHAI", "MEI", "MARIE"]) {
      assert.ok(Math.abs(at(name) - cue) < 0.5, `${name} at ${at(name)}, cues at ${cue}`);
    }
    for (const first of ["Привет,", "नमस्ते", "สวัสดีครับ", "你好，世界。", "CAFÉ"]) {
      // A wide glyph narrower than its two cells sits centred in them: its edge within a quarter cell.
      assert.ok(Math.abs(at(first) - speech) < 1.8, `${first} at ${at(first)}, dialogue at ${speech}`);
    }
    // The grid holds after wide characters: two cells each.
    assert.ok(Math.abs(at("КУХНЯ") - at("INT.") - 5 * 7.2) < 0.5);

    const fonts = execFileSync("pdffonts", [pdf], { encoding: "utf8" }).split("\n").slice(2).filter(Boolean);
    assert.ok(fonts.length > 4, fonts.join("\n"));
    for (const row of fonts) assert.match(row, /^[A-Z]{6}\+\S+ .* yes yes /, row);
  });
});
