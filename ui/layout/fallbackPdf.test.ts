// @vitest-environment node
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { noFallbackFonts } from "../desktop/fallbackFonts";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { PAGE_GEOMETRY } from "./geometry";
import { generateScript } from "./testing/generateScript";
import { fileFallbackFonts, TEST_FONT_FILES, testFontsInstalled } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { allPageTexts, pdfFonts, writeTempPdf } from "./testing/poppler";

const fonts = readScreenplayFonts();
const installed = testFontsInstalled();

interface Word {
  text: string;
  xMin: number;
}

/** The words of the first page with their left edges (pdftotext -bbox), in the order poppler reads them. */
function wordsWithPlaces(path: string): Word[] {
  const html = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", path, "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({ text: m[2]!, xMin: Number(m[1]) }));
}

const MIXED = [
  "INT. КУХНЯ - НОЧЬ",
  "",
  "Ο Νίκος πίνει καφέ. Ζ\u200bΩ",
  "",
  "ДМИТРИЙ",
  "Привет, мир.",
  "",
  "李明",
  "你好世界。",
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
  "CAFE\u0301 au lait\ufeff.",
  "",
].join("\n");

describe.skipIf(!installed)("every alphabet prints in the fonts of the computer", { timeout: 60_000 }, () => {
  it("prints each script's letters, none as ?, in embedded subsets of the fallback faces", async () => {
    const service = fileFallbackFonts();
    const result = await buildScreenplayPdf(MIXED, "Mixed", fonts, { fallbackFonts: service });
    expect([result.unprintable, result.warning]).toEqual([[], null]);
    const path = writeTempPdf(result.bytes);
    const text = allPageTexts(path).join("\n");
    for (const word of ["КУХНЯ", "НОЧЬ", "Νίκος", "καφέ.", "ДМИТРИЙ", "Привет,", "李明", "你好世界。", "שלום", "עולם", "مرحبا", "بالعالم", "नमस्ते", "दुनिया", "สวัสดีครับ", "CAFÉ"]) {
      expect(text, word).toContain(word);
    }
    expect(text).toContain("ΖΩ"); // the zero-width space printed nothing
    expect(text).not.toContain("?");
    const faces = pdfFonts(path);
    expect(faces.every((f) => f.embedded && f.subset)).toBe(true);
    expect(faces.map((f) => f.name).some((n) => /^[A-Z]{6}\+WenQuanYiMicroHeiMono$/.test(n))).toBe(true);
    // Looked up once for the export, each chosen file fetched once.
    expect(service.lookups).toHaveLength(1);
    expect(new Set(service.fetched).size).toBe(service.fetched.length);
  });

  it("puts cues and dialogue in any script at the columns of Latin ones", async () => {
    const { bytes } = await buildScreenplayPdf(MIXED + "\nBOB\nHello there.\n", "Mixed", fonts, { fallbackFonts: fileFallbackFonts() });
    const words = wordsWithPlaces(writeTempPdf(bytes));
    // Poppler reads a run of several words (one marked span) as one word.
    const at = (text: string) => words.find((w) => w.text === text || w.text.startsWith(`${text} `))?.xMin;
    const cue = at("BOB")!;
    const speech = at("Hello")!;
    for (const name of ["ДМИТРИЙ", "YOSSI", "AMIRA"]) expect(at(name), name).toBeCloseTo(cue, 0);
    for (const first of ["Привет,", "नमस्ते"]) expect(at(first), first).toBeCloseTo(speech, 0);
    // Cyrillic after Latin keeps the grid: КУХНЯ starts five cells after INT.
    expect(at("КУХНЯ")! - at("INT.")!).toBeCloseTo(5 * 7.2, 0);
    expect(PAGE_GEOMETRY.fontSize).toBe(12);
  });

  it("skips a font that does not parse for the next one that has the characters", async () => {
    const broken = "/nonexistent/broken.ttf";
    const service = fileFallbackFonts([{ file: broken, index: 0 }, ...TEST_FONT_FILES], { [broken]: new Uint8Array(64).fill(7) });
    const result = await buildScreenplayPdf("INT. КУХНЯ - НОЧЬ\n", "", fonts, { fallbackFonts: service });
    expect(result.unprintable).toEqual([]);
    expect(allPageTexts(writeTempPdf(result.bytes)).join("")).toContain("КУХНЯ");
  });

  it("looks nothing up for a script the screenplay font prints alone", async () => {
    const service = fileFallbackFonts();
    await buildScreenplayPdf(generateScript(10).text + "\nCafé crème, naïve façade.\n", "", fonts, { fallbackFonts: service });
    expect([service.lookups, service.fetched]).toEqual([[], []]);
  });

  it("prints ? and names the characters no installed font has", async () => {
    // A private-use character of the last plane: no font has it.
    const result = await buildScreenplayPdf("She hums \u{10FFFD} Ж.\n", "", fonts, { fallbackFonts: fileFallbackFonts() });
    expect(result.unprintable).toEqual(["\u{10FFFD}"]);
    expect(result.warning).toContain("U+10FFFD");
    expect(allPageTexts(writeTempPdf(result.bytes)).join("")).toContain("She hums ? Ж.");
  });
});

describe("without the desktop program", { timeout: 30_000 }, () => {
  it("prints ? for what the screenplay font lacks, zero-width characters nothing, and composes accents", async () => {
    const result = await buildScreenplayPdf("INT. ДОМ - DAY\n\nCAFE\u0301 a\u200bt\ufeff noon.\n", "", fonts, { fallbackFonts: noFallbackFonts });
    expect(result.unprintable).toEqual(["Д", "О", "М"]);
    const text = allPageTexts(writeTempPdf(result.bytes)).join("");
    expect(text).toContain("INT. ??? - DAY");
    expect(text).toContain("CAFÉ at noon.");
  });
});
