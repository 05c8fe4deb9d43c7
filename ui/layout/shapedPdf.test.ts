// @vitest-environment node
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { PAGE_GEOMETRY } from "./geometry";
import { fontkit } from "./screenplayFonts";
import { glyphRunsOfFirstPage } from "./testing/pdfGlyphRuns";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { writeTempPdf } from "./testing/poppler";

// Each script printed in one installed face, its runs compared with what HarfBuzz's own command-line
// shaper gives for the same text in the same font file, and read back by poppler as the words written.
const fonts = readScreenplayFonts();
const T = "/usr/share/fonts/truetype";
const hasHbShape = (() => {
  try {
    execFileSync("hb-shape", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
})();

const THAI_SPEECH =
  "สวัสดีครับ วันนี้อากาศดีมาก เราไปเดินเล่นที่สวนสาธารณะกันไหมครับ แล้วค่อยไปกินข้าวที่ร้านริมแม่น้ำ ผมได้ยินว่าอาหารที่นั่นอร่อยที่สุดในเมือง";

const CASES = [
  { script: "Hindi", font: `${T}/lohit-devanagari/Lohit-Devanagari.ttf`, text: "RAVI\nरवि दुनिया क्षत्रिय नमस्ते (धीरे)", words: ["रवि", "दुनिया", "क्षत्रिय", "नमस्ते", "(धीरे)"], rtl: false },
  { script: "Bengali", font: `${T}/lohit-bengali/Lohit-Bengali.ttf`, text: "ASHA\nআমি বাংলায় গান গাই।", words: ["আমি", "বাংলায়", "গান", "গাই।"], rtl: false },
  { script: "Tamil", font: `${T}/lohit-tamil/Lohit-Tamil.ttf`, text: "KANNAN\nவணக்கம் தமிழ் நண்பர்களே", words: ["வணக்கம்", "தமிழ்", "நண்பர்களே"], rtl: false },
  { script: "Arabic", font: `${T}/noto/NotoSansArabic-Regular.ttf`, text: "AMIRA\nالقاهرة بهدوء", words: ["القاهرة", "بهدوء"], rtl: true },
  { script: "Persian", font: `${T}/noto/NotoSansArabic-Regular.ttf`, text: "DARA\nمی‌خواهم به خانه بروم", words: ["می‌خواهم", "خانه", "بروم"], rtl: true },
  // Poppler puts the comma and the blank after it into a left-to-right embedding of their own: the word
  // reads whole when no blank stands between it and that embedding.
  { script: "pointed Hebrew", font: `${T}/noto/NotoSansHebrew-Regular.ttf`, text: "YOSSI\nעוֹלָם, שָׁלוֹם", words: ["עוֹלָם", "שָׁלוֹם"], rtl: true, apart: /עוֹלָם\s/u },
  { script: "Thai", font: `${T}/noto/NotoSansThai-Regular.ttf`, text: `SOMCHAI\n${THAI_SPEECH}`, words: ["สวัสดีครับ", "วันนี้อากาศดีมาก"], rtl: false },
  { script: "Greek after the screenplay font's π", font: `${T}/dejavu/DejaVuSans.ttf`, text: "NIKOS\nΟ Νίκος πίνει καφέ.", words: ["πίνει", "καφέ."], rtl: false },
];

/** The outlines of the glyphs hb-shape gives for a text in a font file, in its order. */
function hbShapeOutlines(file: string, text: string): string[] {
  const out = execFileSync("hb-shape", ["--no-glyph-names", "--no-positions", "--no-clusters", file, text], { encoding: "utf8" });
  const face = fontkit.create(new Uint8Array(readFileSync(file)));
  return out
    .trim()
    .replace(/^\[|\]$/g, "")
    .split("|")
    .map((id) => face.getGlyph(Number(id)).path.toSVG());
}

/** What poppler reads (with the embedding controls it puts around right-to-left words). */
const reading = (args: string[], path: string) => execFileSync("pdftotext", [...args, path, "-"], { encoding: "utf8" });
const withoutEmbeddings = (text: string) => text.replace(/[\u202a-\u202e\u2066-\u2069]/gu, "");

describe.each(CASES)("$script", ({ font, text, words: expected, rtl, apart }) => {
  const installed = existsSync(font) && hasHbShape;
  it.skipIf(!installed)("prints the glyphs HarfBuzz gives, and reads back as the words written", { timeout: 60_000 }, async () => {
    const result = await buildScreenplayPdf(text, "Shaped", fonts, { fallbackFonts: fileFallbackFonts([{ file: font, index: 0 }]) });
    expect(result.unprintable).toEqual([]);
    const runs = (await glyphRunsOfFirstPage(result.bytes)).filter((run) => run.text.trim() !== "");
    expect(runs.length).toBeGreaterThan(0);
    for (const run of runs) {
      // Right to left runs say their characters in the order shown; the shaper is given them logically.
      const logical = rtl ? Array.from(run.text).reverse().join("") : run.text;
      expect(run.outlines, logical).toEqual(hbShapeOutlines(font, logical));
    }
    const path = writeTempPdf(result.bytes);
    for (const args of [[], ["-layout"]]) {
      const read = reading(args, path);
      // Left to right, each word is a word of its own; right to left, poppler's order of a line's
      // embeddings is its own, and each word is found whole in it.
      const found = rtl ? withoutEmbeddings(read) : withoutEmbeddings(read).split(/\s+/u);
      for (const word of expected) expect(found, `${word} (pdftotext ${args.join(" ")})`).toContain(word);
      if (apart) expect(read).not.toMatch(apart);
    }
  });
  if (!installed) it.skip(`needs ${font} and hb-shape (scripts/install-deps.sh --test installs them)`, () => {});
});

describe("runs start at their column", () => {
  const hebrew = `${T}/noto/NotoSansHebrew-Regular.ttf`;
  const devanagari = `${T}/lohit-devanagari/Lohit-Devanagari.ttf`;
  it.skipIf(!existsSync(hebrew) || !existsSync(devanagari))("pointed Hebrew and Devanagari speeches start where a Latin one does", { timeout: 60_000 }, async () => {
    const text = "BOB\nHello there.\n\nYOSSI\nעוֹלָם\n\nRAVI\nदुनिया\n";
    const service = fileFallbackFonts([{ file: hebrew, index: 0 }, { file: devanagari, index: 0 }]);
    const { bytes } = await buildScreenplayPdf(text, "Columns", fonts, { fallbackFonts: service });
    const html = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", writeTempPdf(bytes), "-"], { encoding: "utf8" });
    const words = [...html.matchAll(/<word xMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({ text: m[2]!, xMin: Number(m[1]) }));
    const at = (script: RegExp) => words.find((w) => script.test(w.text))!.xMin;
    const speech = at(/^Hello$/);
    // A glyph's own side bearing is all that may stand between its column and its ink.
    for (const script of [/[\u0590-\u05ff]/u, /[\u0900-\u097f]/u]) {
      expect(at(script), String(script)).toBeGreaterThanOrEqual(speech - 0.5);
      expect(at(script) - speech, String(script)).toBeLessThan(1);
    }
    expect(PAGE_GEOMETRY.fontSize).toBe(12);
  });
});

describe("right to left lines read in their order", () => {
  // Short lines of two words, set at their face's own width: the words stand one blank apart, never
  // spread over the line's cells (which poppler would take for columns and read left to right). Each
  // line is found whole, its words in the order written, in either reading.
  const HEBREW = ["ו", "של", "שלום", "עולם", "ירושלים", "עכשיו", "אני", "לילה"];
  const ARABIC = ["و", "به", "مرحبا", "كتاب", "كبير", "خانه", "بروم", "می‌خواهم"];
  const lines = (words: string[]) => words.flatMap((a, i) => words.filter((_, j) => (i + j) % 3 === 0).map((b) => `${a} ${b}`));
  it.each([
    ["Hebrew", `${T}/dejavu/DejaVuSans.ttf`, lines(HEBREW)],
    ["Arabic and Persian", `${T}/dejavu/DejaVuSans.ttf`, lines(ARABIC)],
  ])("%s", { timeout: 60_000 }, async (_script, font, speeches) => {
    if (!existsSync(font)) return;
    const text = speeches.map((speech) => `YOSSI\n${speech}\n`).join("\n");
    const { bytes } = await buildScreenplayPdf(text, "Order", fonts, { fallbackFonts: fileFallbackFonts([{ file: font, index: 0 }]) });
    const path = writeTempPdf(bytes);
    for (const args of [[], ["-layout"]]) {
      const read = new Set(withoutEmbeddings(reading(args, path)).split("\n").map((line) => line.trim().replace(/\s+/gu, " ")));
      const backwards = speeches.filter((speech) => !read.has(speech));
      expect(backwards, `pdftotext ${args.join(" ")}`).toEqual([]);
    }
  });
});
