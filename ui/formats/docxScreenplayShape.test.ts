// Telling a Word document of plain text before laying it out changes no conversion: whenever the layout is
// skipped, the screenplay reading of the laid-out pages would have found nothing and fallen back on the text.
import { describe, expect, it } from "vitest";
import type { DocxAlign, DocxParagraph } from "./docxImportTypes";
import { layoutSyntheticPages, normaliseParagraph, placeParagraphs, SYNTHETIC } from "./docxLayout";
import { mayReadAsScreenplay } from "./docxScreenplayShape";
import { docxParagraphsToFountain, docxParagraphsToPlainText, docxToFountain } from "./docxToFountain";
import { docxOf } from "./testing/hostileFiles";
import { PdfImportError } from "./pdfImportTypes";
import { pdfPagesToFountain } from "./pdfToFountain";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

const paragraph = (text: string, more: Partial<DocxParagraph> = {}): DocxParagraph => ({
  text, align: null, indentLeft: 0, firstLine: 0, styleId: null, spaceBefore: 0, spaceAfter: 0,
  pageBreakBefore: false, pageBreakAfter: false, ...more,
});

/** What the conversion makes when every document is laid out and read. */
function readWhole(paragraphs: readonly DocxParagraph[]): string {
  const normalised = paragraphs.map(normaliseParagraph);
  try {
    return pdfPagesToFountain(layoutSyntheticPages(normalised, placeParagraphs(normalised)), { lineHeight: SYNTHETIC.lineHeight }).fountain;
  } catch (error) {
    if (error instanceof PdfImportError && error.code === "no_screenplay_structure") return docxParagraphsToPlainText(paragraphs);
    return `threw ${String(error)}`;
  }
}

function converted(paragraphs: readonly DocxParagraph[]): string {
  try {
    return docxParagraphsToFountain(paragraphs).fountain;
  } catch (error) {
    return `threw ${String(error)}`;
  }
}

// Mostly lines that are no heading and no cue, with a few that could be, in every placement.
const TEXTS = [
  "(MORE)", "( more )", "(MORE)", "*", "12.", "A.", "Hello there.", "he waits by the door for a long time, and nobody comes.",
  "(quietly)", "the end", "CUT TO:", "BOB", "INT. KITCHEN - DAY", "int. kitchen - day", "two\nlines",
  "A VERY LONG LINE IN CAPITALS THAT GOES ON FAR PAST THE LONGEST CUE ANY SCRIPT WOULD HAVE",
  "words words words words words words words words words words words words words words words WORDS",
  "", "(MORE) and then some more words in lower case", "Ünïcode prose, in lower case",
];
const PLACES: Partial<DocxParagraph>[] = [
  {}, {}, {}, { indentLeft: 158 }, { indentLeft: 400 }, { align: "center" as DocxAlign }, { align: "right" as DocxAlign },
  { styleId: "Character" }, { styleId: "Dialogue" }, { styleId: "Transition" }, { pageBreakBefore: true }, { spaceBefore: 12 },
];

function randomDocument(seed: number, texts: number): DocxParagraph[] {
  let state = seed;
  const next = (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  return Array.from({ length: 1 + next(200) }, () => paragraph(TEXTS[next(texts)], PLACES[next(PLACES.length)]));
}

describe("a Word document told as plain text before its layout", () => {
  it("converts as it would have after the whole layout and reading, skipped or not", async () => {
    await runnerCaughtUp();
    let skipped = 0;
    let read = 0;
    for (let seed = 1; seed <= 300; seed++) {
      // Small pools hold no heading or cue at all; larger ones now and then.
      const doc = randomDocument(seed, 4 + (seed % (TEXTS.length - 3)));
      const normalised = doc.map(normaliseParagraph);
      if (normalised.every((p) => p.lines.length === 0)) continue;
      if (mayReadAsScreenplay(normalised, placeParagraphs(normalised))) read += 1;
      else skipped += 1;
      expect(converted(doc), `seed ${seed}`).toBe(readWhole(doc));
    }
    expect(skipped).toBeGreaterThan(30);
    expect(read).toBeGreaterThan(30);
  });

  it.each([
    ["only (MORE) lines", ["(MORE)", "(MORE)", "( more )"], [{}], false],
    ["lines without letters", ["1234567890", "- - - - -", "(MORE)"], [{}], false],
    // Lines are wrapped within the longest cue, and a cue's name is read in capitals whatever its letters.
    ["prose", ["He waits by the door for a long time, and nobody comes to let him in at all."], [{}], true],
    ["a cue and its speech", ["BOB", "Hello there."], [{}], true],
    ["a scene heading", ["INT. KITCHEN - DAY", "He waits."], [{}], true],
    // Every line a margin mark: the reading finds no text, which is its own notice.
    ["only marks in the margin", ["*", "12."], [{ align: "right" as DocxAlign }], true],
  ] as const)("%s: laid out and read = %s", (_, texts, places, expected) => {
    const doc = texts.map((text, i) => paragraph(text, places[i % places.length]));
    const normalised = doc.map(normaliseParagraph);
    expect(mayReadAsScreenplay(normalised, placeParagraphs(normalised))).toBe(expected);
    expect(converted(doc)).toBe(readWhole(doc));
  });
});

const xmlText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** A Word file of the paragraphs (text, alignment and left indent only). */
function wordFile(paragraphs: readonly DocxParagraph[]): Uint8Array {
  const body = paragraphs.map((p) => {
    const properties = [p.align ? `<w:jc w:val="${p.align}"/>` : "", p.indentLeft ? `<w:ind w:left="${p.indentLeft * 20}"/>` : ""].join("");
    const runs = p.text.split("\n").map((line) => `<w:r><w:t xml:space="preserve">${xmlText(line)}</w:t></w:r>`).join("<w:r><w:br/></w:r>");
    return `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ""}${runs}</w:p>`;
  });
  return docxOf(`<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${body.join("")}</w:body></w:document>`);
}

describe("a Word file read as plain text straight from its paragraphs", () => {
  const fileConverted = (doc: readonly DocxParagraph[], maxLength?: number) => {
    try {
      const { fountain, mode, summary } = docxToFountain(wordFile(doc), { maxLength });
      return { fountain, mode, summary: summary === null };
    } catch (error) {
      return `threw ${String(error)}`;
    }
  };
  const whole = (doc: readonly DocxParagraph[]) => {
    const fountain = readWhole(doc);
    if (fountain.startsWith("threw")) return fountain;
    const plain = fountain === docxParagraphsToPlainText(doc);
    return { fountain, mode: plain ? "plain" : "layout", summary: plain };
  };
  const right = { align: "right" as DocxAlign };
  it.each([
    ["only (MORE) lines", [paragraph("(MORE)"), paragraph("( MORE )"), paragraph(""), paragraph("(more)")]],
    ["lines without letters", [paragraph("1234567890"), paragraph("- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -"), paragraph("12.")]],
    ["(MORE) lines far to the right", [paragraph("(MORE)", { indentLeft: 420 }), paragraph("(MORE)", right), paragraph("123", right)]],
    ["only marks in the margin", [paragraph("12.", right), paragraph("*", right), paragraph("1", { indentLeft: 430 })]],
    ["(MORE) lines, then a cue and its speech", [paragraph("(MORE)"), paragraph("(MORE)"), paragraph("BOB"), paragraph("Hello.")]],
    ["(MORE) lines over several pages", Array.from({ length: 200 }, (_, i) => paragraph(i % 7 === 0 ? "" : "(MORE)"))],
    // More lines than the plain text joins at a time.
    ["ten thousand (MORE) lines", Array.from({ length: 10_000 }, (_, i) => paragraph(i % 97 === 0 ? "" : i % 5 === 0 ? "12345" : "(MORE)"))],
    ["(MORE) lines in one paragraph", [paragraph("(MORE)\n(MORE)\n12345")]],
  ] as const)("%s: as after the whole layout and reading", (_, doc) => {
    expect(fileConverted(doc)).toEqual(whole(doc));
  });

  it("leaves a plain text longer than the converted script may be to the layout's own bound", () => {
    const doc = Array.from({ length: 400 }, () => paragraph("1234567890123"));
    expect(fileConverted(doc, 1000)).toMatch(/^threw DocxTooLongError/);
    expect(fileConverted(doc, 100_000)).toEqual(whole(doc));
  });
});
