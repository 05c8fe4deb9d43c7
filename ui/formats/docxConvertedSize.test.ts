// The least converted length of a Word document, known before its pages are laid out, is never more
// than the conversion really makes (so a document is refused as too large only when it is), and it
// refuses a file near the import limit without laying it out.
import { describe, expect, it } from "vitest";
import { convertedLengthAtLeast, textLengthAtLeast } from "./docxConvertedSize";
import { DocxTooLongError, type DocxAlign, type DocxParagraph } from "./docxImportTypes";
import { narrowestWrapWidth, normaliseParagraph, placeParagraphs, wrapWidth } from "./docxLayout";
import { documentParagraphs } from "./docxXml";
import { readDocumentXml } from "./docxZip";
import { docxParagraphsToFountain, docxToFountain } from "./docxToFountain";
import { IMPORT_MESSAGES } from "./importErrors";
import { importScriptFile, MAX_CONVERTED_BYTES } from "./importScriptFile";
import { formatPdfImportSummary } from "./pdfToFountain";
import { largeCapitalsDocx, largeScreenplayDocx } from "./testing/hostileFiles";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

const paragraph = (text: string, more: Partial<DocxParagraph> = {}): DocxParagraph => ({
  text, align: null, indentLeft: 0, firstLine: 0, styleId: null, spaceBefore: 0, spaceAfter: 0,
  pageBreakBefore: false, pageBreakAfter: false, ...more,
});

/** The two bounds: from the laid-out lines, and from the paragraphs alone as they stream past. */
const boundsOf = (paragraphs: readonly DocxParagraph[]) => {
  const normalised = paragraphs.map(normaliseParagraph);
  return { laidOut: convertedLengthAtLeast(normalised, placeParagraphs(normalised)), streamed: textLengthAtLeast(normalised) };
};
const boundOf = (paragraphs: readonly DocxParagraph[]) => Math.max(...Object.values(boundsOf(paragraphs)));
const convertedLength = (paragraphs: readonly DocxParagraph[]) => docxParagraphsToFountain(paragraphs).fountain.length;

// Lines the conversion drops or shortens, and lines it keeps, in every placement a Word file can ask for.
const TEXTS = [
  "(MORE)", "( MORE )", "BOB", "BOB (CONT'D)", "BOB (V.O.)", "bob", "A", "12.", "*", "CONTINUED:", "(CONTINUED)",
  "INT. KITCHEN - DAY", "EXT. A LONG ROAD THAT GOES ON AND ON PAST THE HILLS AND THE RIVER - NIGHT",
  "CUT TO:", "FADE OUT.", "THE END", "(quietly)", "(looking at the long road that goes on past the hills)",
  "Hello there.", "He waits by the door for a long time, and nobody comes.", "[[a note]] and *stars* and _under_",
  "Supercalifragilisticexpialidociousandthensomemorewordsrunningtogetherforeverandeverandever", "",
  "\tTabbed\tline", "two\nlines", "  spaced   out  ", "MARGARET", "Who keeps leaving these lights on?",
];
const PLACES: Partial<DocxParagraph>[] = [
  {}, {}, {}, { indentLeft: 158 }, { indentLeft: 72 }, { indentLeft: 115 }, { align: "center" as DocxAlign },
  { align: "right" as DocxAlign }, { styleId: "Character" }, { styleId: "Dialogue" }, { styleId: "SceneHeading" },
  { styleId: "Transition" }, { pageBreakBefore: true }, { pageBreakAfter: true }, { spaceBefore: 12 },
];

// Capital lines, which hold no word that tells them from a mark, wrapped at every width a placement or an
// indent (up to past the right margin) can give them: short words, long words among them, words that
// end a short wrapped line before them.
const CAPITAL_TEXTS = [
  "FOOTSTEPS ECHO DOWN THE HALL AND FADE.", "WHO KEEPS LEAVING THESE LIGHTS ON?", "NOT ME, I ONLY JUST GOT HERE.",
  "AB CD EF GH IJ KL MN OP QR ST UV WX YZ AB CD EF GH IJ KL MN OP QR ST UV WX YZ AB CD EF GH IJ KL MN OP",
  "A BC DEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ K LM NOPQRSTUVWXYZABCDEFGHIJKLMNOPQ R", "12 INT. HOUSE - DAY 12",
  "THE MAN WALKS IN, SITS DOWN BY THE FIRE AND WAITS FOR THE RAIN TO STOP BEFORE HE GOES HOME AGAIN.",
  "HE RUNS. SUPERCALIFRAGILISTIC! SHE RUNS. ABCDEFGHIJKLMNOPQRSTUVWXYZ. THEY STOP.", "CUT TO: ABCDEFGHIJKL CUT TO:",
  "ABCDEFGHIJ", "ABCDEFGHI", "ABC DEFGH", "MARGARET", "HENRY", "A", "(MORE)", "", "X Y Z X Y Z X Y Z X Y Z X Y Z",
];
const CAPITAL_PLACES: Partial<DocxParagraph>[] = [
  {}, {}, {}, { indentLeft: 158 }, { indentLeft: 72 }, { indentLeft: 300 }, { indentLeft: 350 }, { indentLeft: 360 },
  { indentLeft: 400 }, { indentLeft: 406 }, { indentLeft: 420 }, { indentLeft: 500 }, { indentLeft: 900 },
  { indentLeft: 200, firstLine: 200 }, { align: "center" as DocxAlign }, { align: "right" as DocxAlign },
  { styleId: "Character" }, { styleId: "Parenthetical" }, { pageBreakAfter: true }, { spaceBefore: 12 },
];

function randomDocument(seed: number, texts = TEXTS, places = PLACES): DocxParagraph[] {
  let state = seed;
  const next = (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  return Array.from({ length: 20 + next(600) }, () => paragraph(texts[next(texts.length)], places[next(places.length)]));
}

describe("the least converted length of a Word document", () => {
  it("is never more than the conversion makes, for documents of every line it drops or shortens", () => {
    const positive = { laidOut: 0, streamed: 0 };
    for (let seed = 1; seed <= 150; seed++) {
      const doc = randomDocument(seed);
      const bounds = boundsOf(doc);
      expect(Math.max(bounds.laidOut, bounds.streamed), `seed ${seed}`).toBeLessThanOrEqual(convertedLength(doc));
      if (bounds.laidOut > 0) positive.laidOut += 1;
      if (bounds.streamed > 0) positive.streamed += 1;
    }
    // Each bound says something about most of them.
    expect(positive.laidOut).toBeGreaterThan(100);
    expect(positive.streamed).toBeGreaterThan(100);
  });

  it("is never more than the conversion makes, for documents of capital lines wrapped at every width", () => {
    let positive = 0;
    for (let seed = 1; seed <= 150; seed++) {
      const doc = randomDocument(seed, CAPITAL_TEXTS, CAPITAL_PLACES);
      const bounds = boundsOf(doc);
      expect(Math.max(bounds.laidOut, bounds.streamed), `seed ${seed}`).toBeLessThanOrEqual(convertedLength(doc));
      if (bounds.streamed > 0) positive += 1;
    }
    expect(positive).toBeGreaterThan(100);
  });

  it("reads the narrowest width a paragraph can be wrapped to from its indent alone", () => {
    for (let seed = 1; seed <= 40; seed++) {
      const normalised = randomDocument(seed, CAPITAL_TEXTS, [...PLACES, ...CAPITAL_PLACES]).map(normaliseParagraph);
      const placements = placeParagraphs(normalised);
      normalised.forEach((p, index) => {
        expect(wrapWidth(placements[index]), `seed ${seed}, paragraph ${index}`).toBeGreaterThanOrEqual(narrowestWrapWidth(p.indent));
      });
    }
  });

  it("stays within what a document of (MORE) lines only converts into", () => {
    const doc = Array.from({ length: 400 }, () => paragraph("(MORE)"));
    expect(boundOf(doc)).toBeLessThanOrEqual(convertedLength(doc));
  });

  // Each of these drops lines from what it converts into: all its text is more than the conversion makes.
  const heading = paragraph("INT. LONG HALL - NIGHT", { styleId: "SceneHeading" });
  const scene = [
    "INT. LONG HALL - NIGHT", "Footsteps echo down the hall and fade.", "MARGARET ANNE", "Who keeps leaving these lights on?",
    "HENRY", "Not me, I only just got here.",
  ].map((text) => paragraph(text));
  const longNameScene = scene.map((p) => (p.text === "HENRY" ? paragraph("HENRY WILKINSON LONGNAME") : p));
  it.each([
    ["a long cue repeated after every (MORE)", [
      ...scene, ...Array.from({ length: 200 }, () => [paragraph("(MORE)"), paragraph("MARGARET ANNE"), paragraph("Hi there.")]).flat(),
    ]],
    ["a long cue marked continued", Array.from({ length: 30 }, () => [
      ...scene, ...Array.from({ length: 5 }, () => [paragraph("HENRY (CONT'D)"), paragraph("I only just got here, you know.")]).flat(),
    ]).flat()],
    // Cues in lower case: the words the reading of the paragraphs alone counts.
    ["a cue in lower case repeated after every (MORE)", Array.from({ length: 30 }, () => [
      ...longNameScene,
      ...Array.from({ length: 5 }, () => [paragraph("(more)"), paragraph("Henry wilkinson longname", { styleId: "Character" }), paragraph("Hi.", { styleId: "Dialogue" })]).flat(),
    ]).flat()],
    ["a cue in lower case marked continued", Array.from({ length: 30 }, () => [
      ...longNameScene,
      ...Array.from({ length: 5 }, () => [paragraph("Henry wilkinson longname (cont'd)", { styleId: "Character" }), paragraph("Hi.", { styleId: "Dialogue" })]).flat(),
    ]).flat()],
    ["margin marks", [heading, ...Array.from({ length: 300 }, () => paragraph("AB", { align: "right" })), heading]],
    // Indented past the right margin, capital lines are wrapped to ten characters: every piece is a mark.
    ["capital lines wrapped into marks past the right margin", [
      heading, ...Array.from({ length: 200 }, () => [
        paragraph("THE HALL IS EMPTY AND COLD."), paragraph("AB CD EF GH IJ KL MN OP QR ST UV WX", { indentLeft: 420 }),
      ]).flat(),
    ]],
    // Each line's last wrapped piece is three characters against the right edge, in the margin (after a
    // first page of short lines, which no bound counts).
    ["capital lines whose last wrapped piece stands in the margin", [
      ...Array.from({ length: 60 }, () => paragraph("A")), heading,
      ...Array.from({ length: 1000 }, () => paragraph(`${"ABCDEFGHIJ".repeat(6)} ABC`, { align: "right" })),
    ]],
    ["a title page of many lines", [
      ...Array.from({ length: 20 }, (_, i) => paragraph(`A line of the title page that is kept nowhere ${i}`, { align: "center" })),
      paragraph("", { pageBreakAfter: true }), heading, paragraph("He waits."),
    ]],
  ])("stays within what %s convert into", (_, doc) => {
    const converted = convertedLength(doc);
    const everyLine = doc.reduce((sum, p) => sum + normaliseParagraph(p).lines.join("").length, 0);
    expect(everyLine).toBeGreaterThan(converted);
    expect(boundOf(doc)).toBeLessThanOrEqual(converted);
  });

  it.each([
    ["a screenplay", largeScreenplayDocx],
    ["a screenplay all in capitals", largeCapitalsDocx],
  ])("refuses %s longer than the limit before holding its paragraphs, and converts one within it as before", (_, make) => {
    const bytes = make(400_000);
    const whole = docxToFountain(bytes);
    expect(docxToFountain(bytes, { maxLength: whole.fountain.length })).toEqual(whole);
    // The bound read as the paragraphs stream past is close enough to the converted length to refuse a
    // file well over it.
    const streamed = textLengthAtLeast(Array.from(documentParagraphs(readDocumentXml(bytes)), normaliseParagraph));
    expect(streamed).toBeGreaterThan(whole.fountain.length / 2);
    expect(() => docxToFountain(bytes, { maxLength: Math.floor(whole.fountain.length / 2) })).toThrow(DocxTooLongError);
  });

  it("a valid Word file near the import limit ends in the converted-too-large notice", async () => {
    await runnerCaughtUp();
    const file = Object.assign(new Blob([largeScreenplayDocx(60 * 1024 * 1024) as BlobPart]), { name: "near the limit.docx" });
    const loaders = {
      loadPdf: () => Promise.reject(new Error("not used")),
      loadWord: async () => ({ docxToFountain, formatPdfImportSummary }),
    };
    const refusal = await importScriptFile(file, { loaders }).then(() => null, (error: { code: string; message: string }) => error);
    expect({ code: refusal?.code, message: refusal?.message }).toEqual({
      code: "converted_too_large", message: IMPORT_MESSAGES.convertedTooLarge,
    });
    expect(MAX_CONVERTED_BYTES).toBe(16 * 1024 * 1024);
  }, 120_000);
});
