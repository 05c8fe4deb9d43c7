// @vitest-environment node
// A PDF's text is its own: every code it draws maps to the text it stands for in that PDF, whatever was
// exported before in the same run, and in a form both poppler and PDF.js read as the words written.
import "core-js/actual/iterator";
import "core-js/actual/array-buffer/transfer-to-fixed-length";
import { getDocumentProxy } from "unpdf";
import { describe, expect, it } from "vitest";
import { extractPdfPagesHere, PDFJS_OPTIONS } from "../formats/pdfExtract";
import { pdfPagesToFountain } from "../formats/pdfToFountain";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { exportMemory } from "./exportMemory";
import { parseScreenplay } from "./model";
import { layoutOfTokens } from "./sharedLayout";
import { fileFallbackFonts, testFontsInstalled } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";
import { allPageTexts, writeTempPdf } from "./testing/poppler";

const fonts = readScreenplayFonts();

// Bidi marks poppler puts around right to left text, and the invisible characters a page may print.
const FORMAT = /[\u200b-\u200f\u202a-\u202e\u2060\ufeff]/g;
const words = (text: string) => text.replace(FORMAT, "").normalize("NFC").split(/\s+/).filter(Boolean);

/** The words of a script's layout, line by line, as its PDF should read. */
function layoutWords(script: string): string[] {
  const layout = layoutOfTokens(parseScreenplay(script).tokens);
  return layout.pages.flatMap((page) => page.items.flatMap((item) => words(item.text)));
}

// Each begins with a heading, as a script the import recognises does. None meets a plain "a" before the
// Latin one, which is all plain letters: the first meets it only inside accented letters.
const SCRIPTS: [alphabet: string, script: string][] = [
  ["Vietnamese", "INT. HALL - DAY\n\nHà Nội.\n"],
  ["Cyrillic", "INT. КУХНЯ - НОЧЬ\n\nДмитрий пьёт чай.\n"],
  ["Greek", "EXT. ΑΓΟΡΑ - DAY\n\nΟ Νίκος πίνει καφέ.\n"],
  ["Hebrew", "INT. HALL - DAY\n\nYOSSI\nשָׁלוֹם עוֹלָם\n"],
  ["Arabic", "INT. HALL - DAY\n\nAMIRA\nمرحبا بالعالم\n"],
  ["Chinese", "INT. HALL - DAY\n\nLI MING\n你好世界。\n"],
  ["Devanagari", "INT. HALL - DAY\n\nRAVI\nरवि दुनिया क्षत्रिय नमस्ते\n"],
  ["Thai", "INT. HALL - DAY\n\nSOMCHAI\nสวัสดีครับ\n"],
  ["Latin", "EXT. GATE - DAY\n\nShe waits at the gate, a bag in each hand.\n"],
];

describe.skipIf(!testFontsInstalled())("a PDF's text, whatever was exported before", { timeout: 120_000 }, () => {
  it("reads as its layout in every export of a run, and imports back as written: eight alphabets, then Latin", async () => {
    exportMemory.reset();
    const service = fileFallbackFonts();
    const read: [string, string[]][] = [];
    const imported: [string, string[]][] = [];
    const expected: [string, string[]][] = [];
    for (const [alphabet, script] of SCRIPTS) {
      const { bytes } = await buildScreenplayPdf(script, alphabet, fonts, { fallbackFonts: service });
      read.push([alphabet, words(allPageTexts(writeTempPdf(bytes)).join("\n"))]);
      imported.push([alphabet, words(pdfPagesToFountain((await extractPdfPagesHere(bytes)).pages).fountain)]);
      expected.push([alphabet, layoutWords(script)]);
    }
    expect(read).toEqual(expected);
    expect(imported).toEqual(expected);
  });
});

/** The text items PDF.js reads on the first page. */
async function pdfjsItems(bytes: Uint8Array): Promise<string[]> {
  const doc = await getDocumentProxy(new Uint8Array(bytes), PDFJS_OPTIONS);
  const content = await (await doc.getPage(1)).getTextContent();
  return content.items.flatMap((item) => ("str" in item && item.str.trim() !== "" ? [item.str] : []));
}

describe.skipIf(!testFontsInstalled())("PDF.js reads shaped lines as written", { timeout: 60_000 }, () => {
  // PDF.js gives a line as items in the order shown, each turned to the order written: a right to left
  // line's items come last first.
  it.each([
    ["Devanagari", "रवि दुनिया क्षत्रिय नमस्ते", false],
    ["Thai", "สวัสดีครับ น้ำ", false],
    ["pointed Hebrew", "שָׁלוֹם עוֹלָם", true],
  ] as const)("%s", async (_name, line, rtl) => {
    const { bytes } = await buildScreenplayPdf(`${line}\n`, "", fonts, { fallbackFonts: fileFallbackFonts() });
    const items = await pdfjsItems(bytes);
    expect(items.join("")).not.toMatch(/[\u0000-\u001f]/);
    expect((rtl ? [...items].reverse() : items).flatMap(words)).toEqual(words(line));
  });
});
