// Every alphabet prints: a script mixing Cyrillic, Greek, Hebrew, Arabic, Chinese, Devanagari, Thai,
// decomposed accents and zero-width characters, imported and exported through File › Export › PDF in
// the real program, read back with pdftotext. The characters the screenplay font lacks print in the
// fonts of this computer (the test set-up installs DejaVu, Noto, WenQuanYi Micro Hei, Lohit and TLWG),
// found by the program through fontconfig and served to the page under its own scheme. The scripts
// that need shaping are printed with the glyphs HarfBuzz's own shaper gives in the font chosen.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { dismissNotice } from "./lib/hostileImports.mjs";
import { startDisplay, waitFor, withApp } from "./lib/launcher.mjs";
import { scriptedDialogs } from "./lib/scriptedDialogs.mjs";
import { chooseMenu } from "./lib/writerMenus.mjs";
import { glyphRuns, hbShapeOutlines, installedFace } from "./pdf-alphabets.glyphs.mjs";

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

/** The script imported into the real program and exported through File › Export › PDF; its PDF's path. */
async function exportedPdf(title, script, name, checkFontTokens = false) {
  return (await exportedInTurn([[title, script, name]], checkFontTokens))[0];
}

/**
 * Scripts imported and exported one after the other in one run of the program (each export after the
 * first finds the lines the one before kept); their PDFs' paths.
 */
async function exportedInTurn(scripts, checkFontTokens = false) {
  const pdfs = [];
  const dialogs = scriptedDialogs(work, scripts[0][2]);
  await withApp(x.display, async (app) => {
    await waitFor(() => app.driver.execute(`return document.querySelector(".writer-title-bar h1") !== null`), { what: "the page" });
    for (const [title, script, name] of scripts) {
      const source = join(work, `${title}.fountain`);
      writeFileSync(source, script);
      const pdf = join(work, name);
      if (pdfs.length > 0) {
        // The script imported before is unsaved: the program asks to discard it.
        dialogs.answer({ answer: true, expect: "message" });
        await dismissNotice(app);
      }
      await chooseFile(app, source);
      await waitFor(async () => (await pageState(app)).title === title, { timeoutMs: 30_000, what: "the imported script" });
      dialogs.answer({ answer: pdf, expect: "save" });
      await chooseMenu(app, "File", "Export", "PDF");
      let state;
      await waitFor(async () => (state = await pageState(app)).notice?.startsWith(`Exported ${name}`), { timeoutMs: 60_000, what: "the PDF export" });
      // Nothing printed as "?": no warning beside the notice.
      assert.equal(state.notice, `Exported ${name}.`);
      pdfs.push(pdf);
    }
    if (!checkFontTokens) return;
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
  return pdfs;
}

const THAI_SPEECH =
  "สวัสดีครับ วันนี้อากาศดีมาก เราไปเดินเล่นที่สวนสาธารณะกันไหมครับ แล้วค่อยไปกินข้าวที่ร้านริมแม่น้ำ " +
  "ผมได้ยินว่าอาหารที่นั่นอร่อยที่สุดในเมือง และราคาก็ไม่แพงเลยครับ ถ้าฝนไม่ตกเราจะนั่งกินข้างนอกได้";

// Scripts whose letters the shaper reorders, joins or stacks, each speech with the words it must read as.
const SHAPED = [
  ["RAVI", "रवि दुनिया क्षत्रिय नमस्ते (धीरे)", ["रवि", "दुनिया", "क्षत्रिय", "नमस्ते", "(धीरे)"]],
  ["ASHA", "আমি বাংলায় গান গাই।", ["আমি", "বাংলায়", "গান", "গাই।"]],
  ["KANNAN", "வணக்கம் தமிழ் நண்பர்களே", ["வணக்கம்", "தமிழ்", "நண்பர்களே"]],
  ["AMIRA", "القاهرة بهدوء", ["القاهرة", "بهدوء"]],
  ["DARA", "می‌خواهم به خانه بروم", ["می‌خواهم", "خانه", "بروم"]],
  ["YOSSI", "עוֹלָם, שָׁלוֹם", ["עוֹלָם", "שָׁלוֹם"]],
  ["NIKOS", "Ο Νίκος πίνει καφέ.", ["πίνει", "καφέ."]],
  ["SOMCHAI", THAI_SPEECH, ["สวัสดีครับ"]],
];

/** Checks each run of another face against HarfBuzz's glyphs for its text in the installed font; the runs compared. */
async function shapedAsHarfBuzz(pdf) {
  const runs = await glyphRuns(readFileSync(pdf));
  const rtl = /[\u0590-\u08ff]/u;
  let compared = 0;
  for (const run of runs) {
    if (run.text.trim() === "" || !/[^\x00-\x7f]/.test(run.text)) continue;
    const face = installedFace(run.face);
    assert.ok(face, `the installed file of ${run.face}`);
    // Right-to-left runs say their characters in the order shown; the shaper is given them logically.
    const logical = rtl.test(run.text) ? Array.from(run.text).reverse().join("") : run.text;
    assert.deepEqual(run.outlines, hbShapeOutlines(face, logical), `${logical} in ${run.face}`);
    compared++;
  }
  return compared;
}

describe("a PDF of a script in many alphabets", () => {
  it("prints every letter in the computer's fonts, cues and dialogue at their columns", async () => {
    const pdf = await exportedPdf("Many Alphabets", SCRIPT, "alphabets.pdf", true);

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
    // Poppler reads a run of several words (one marked span) as one word.
    const at = (w) => words.find((p) => p.text === w || p.text.startsWith(`${w} `))?.x;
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

  it("shapes Hindi, Bengali, Tamil, Arabic, Persian, pointed Hebrew and Thai as HarfBuzz does, and reads them back whole", async () => {
    const script = SHAPED.map(([cue, speech]) => `${cue}\n${speech}\n`).join("\n");
    const pdf = await exportedPdf("Shaped Alphabets", script, "shaped.pdf");
    assert.ok((await shapedAsHarfBuzz(pdf)) >= SHAPED.length);
    const rtl = /[\u0590-\u08ff]/u;
    for (const args of [[], ["-layout"]]) {
      const read = execFileSync("pdftotext", [...args, pdf, "-"], { encoding: "utf8" });
      const plain = read.replace(/[\u202a-\u202e\u2066-\u2069]/gu, "");
      const tokens = plain.split(/\s+/u);
      for (const [, speech, words] of SHAPED) {
        // Left to right, each word is a token of its own; right to left, poppler orders a line's
        // embeddings its own way, and each word is found whole in it.
        for (const word of words) assert.ok(rtl.test(speech) ? plain.includes(word) : tokens.includes(word), `${word} (pdftotext ${args.join(" ")}):\n${read}`);
      }
      // No blank between a pointed Hebrew word and the comma after it.
      assert.doesNotMatch(read, /עוֹלָם\s/u);
    }
  });

  it("prints a script exported again after its lines changed as it prints the first time", async () => {
    // The same letters in both scripts, so the lines of the first export are kept for the second; there
    // new lines come first and meet those letters, and the screenplay font's, before the kept ones.
    const kept = SHAPED.map(([cue, speech]) => `${cue}\n${speech}\n`);
    const changed = SHAPED.map(([cue, speech]) => `${cue}\nQuiet! ${speech}\n`);
    const [, pdf] = await exportedInTurn([
      ["Kept Lines", kept.join("\n"), "kept.pdf"],
      ["Kept Lines Again", [...changed, ...kept].join("\n"), "kept-again.pdf"],
    ]);
    assert.ok((await shapedAsHarfBuzz(pdf)) >= 2 * SHAPED.length);
    const read = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).replace(/[\u202a-\u202e\u2066-\u2069]/gu, "");
    assert.equal((read.match(/Quiet!/g) ?? []).length, SHAPED.length, read);
    for (const [cue, , words] of SHAPED) {
      for (const word of [cue, ...words]) assert.equal(read.split(word).length - 1, 2, `${word} twice:\n${read}`);
    }
  });
});

describe("PDFs exported one after another in one run", () => {
  it("each reads as its own script, whatever the one before met in the screenplay font", async () => {
    // The first meets "a" only inside accented letters; the second is all plain letters.
    const latin = "She waits at the gate, a bag in each hand.";
    const [first, second] = await exportedInTurn([
      ["Ha Noi", "INT. HALL - DAY\n\nHà Nội. Đà Lạt, Huế.\n", "hanoi.pdf"],
      ["The Gate", `${latin}\n`, "gate.pdf"],
    ]);
    const words = (pdf) => execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).split(/\s+/u).filter(Boolean);
    assert.deepEqual(words(first), ["INT.", "HALL", "-", "DAY", "Hà", "Nội.", "Đà", "Lạt,", "Huế."]);
    assert.deepEqual(words(second), latin.split(" "));
  });
});
