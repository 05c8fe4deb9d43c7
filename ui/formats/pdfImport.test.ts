import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { generateScript } from "../layout/testing/generateScript";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { extractPdfPagesHere, ownPageRuns } from "./pdfExtract";
import { pageLines } from "./pdfLines";
import { PDF_IMAGE_ONLY, PDF_NO_SCREENPLAY_TEXT, PDF_NOT_A_SCREENPLAY, type PdfImportSummary } from "./pdfImportTypes";
import { formatPdfImportSummary, pdfPagesToFountain, pdfPagesToPlainText } from "./pdfToFountain";
import { importedStructure } from "./testing/importedStructure";
import { COLUMNS, centred, flowingPage, syntheticPage } from "./testing/syntheticPages";

const { left, dialogue, parenthetical, character } = COLUMNS;

describe("PDF import of our own 120-page PDF", () => {
  it("gives back every scene heading and every speech, side-by-side pairs too, with speeches split by (MORE) joined again", async () => {
    const script = generateScript(120);
    const pdf = await buildScreenplayPdf(script.text, "The Long Night", readScreenplayFonts());
    expect(pdf.pageCount).toBeGreaterThanOrEqual(120);
    const { pages, producer } = await extractPdfPagesHere(pdf.bytes);
    expect(producer).toBe("QuillFrame Writer");
    const { fountain, summary } = pdfPagesToFountain(pages);

    const before = importedStructure(script.text);
    const after = importedStructure(fountain);
    expect(after.headings).toEqual(script.headings);
    expect(after.speeches).toEqual(before.speeches);
    expect(after.speeches.filter((s) => s.dual).length).toBeGreaterThan(0);
    expect(pdftotextHasMore(fountain)).toBe(false);
    expect(summary.titlePageDetected).toBe(true);
    expect(fountain.startsWith("Title: The Long Night\nCredit: written by\nAuthor: Sam Writer\nDraft date: 1 May 2026\n\n")).toBe(true);
    expect(formatPdfImportSummary(summary)).toMatch(/^Imported 12\d pages: 60 scenes, \d+ character cues, \d+ lines of dialogue\.$/);
  }, 60_000);
});

const pdftotextHasMore = (text: string) => /\(MORE\)|CONT'D/.test(text);

describe("PDF conversion rules", () => {
  it("drops page numbers, CONTINUED lines and repeated headers, keeps a heading repeated in a band", () => {
    const page = (n: number, extra: ([number, number, string])[]) =>
      syntheticPage(n, [
        [500, 750, `${n}.`],
        [left, 740, "MY SHOW - BLUE DRAFT"],
        [left, 30, "CONTINUED:"],
        [left, 600, `INT. ROOM ${n} - DAY`],
        [left, 576, "Something happens here."],
        ...extra,
      ]);
    const { fountain, summary } = pdfPagesToFountain([
      page(1, [[left, 745, "INT. ROOF - NIGHT"]]),
      page(2, [[left, 745, "INT. ROOF - NIGHT"]]),
    ]);
    expect(fountain).not.toMatch(/BLUE DRAFT|CONTINUED|^\d\.$/m);
    expect(fountain.match(/INT\. ROOF - NIGHT/g)?.length).toBe(2);
    expect(summary.droppedArtifacts).toBe(6);
  });

  it("forces a mixed-case cue, an all-caps action line and a heading-like action line", () => {
    const { fountain } = pdfPagesToFountain([
      flowingPage(1, [
        [left, "EXT. FIELD - DAY"],
        null,
        [left, "THE SKY GOES DARK."],
        null,
        [character, "McCLANE"],
        [dialogue, "Yippee *ki* *yay*."],
        null,
        [left, "#1 is what the sign says."],
      ]),
    ]);
    expect(fountain).toBe("EXT. FIELD - DAY\n\n!THE SKY GOES DARK.\n\n@McCLANE\nYippee \\*ki\\* \\*yay\\*.\n\n!#1 is what the sign says.\n");
  });

  it("reads a title page of centred lines with a date at the bottom", () => {
    const titleLines = ["\"THE LONG NIGHT\"", "written by", "Sam Writer"];
    const title = syntheticPage(1, [
      ...titleLines.map((t, i): [number, number, string] => [centred(t), 500 - i * 24, t]),
      [centred("Based on a story"), 400, "Based on a story"],
      [centred("by A. Friend"), 388, "by A. Friend"],
      [centred("Pilot"), 376, "Pilot"],
      [left, 120, "1 May 2026"],
      [left, 96, "agent@example.com"],
    ]);
    const body = flowingPage(2, [[left, "INT. HALL - DAY"], null, [character, "ANNA"], [dialogue, "Hello."]]);
    const { fountain, summary } = pdfPagesToFountain([title, body]);
    expect(summary.titlePageDetected).toBe(true);
    expect(fountain).toBe(
      "Title: THE LONG NIGHT\nCredit: written by\nAuthor: Sam Writer\nDraft date: 1 May 2026\nContact: agent@example.com\n\nINT. HALL - DAY\n\nANNA\nHello.\n",
    );
  });

  it("joins a speech broken by (MORE) under the same cue with the continued mark", () => {
    const { fountain, summary } = pdfPagesToFountain([
      flowingPage(1, [
        [left, "INT. HALL - DAY"],
        null,
        [character, "ANNA"],
        [parenthetical, "(softly, to"],
        [parenthetical, "herself)"],
        [dialogue, "The first half"],
        [dialogue, "goes here"],
        [dialogue, "and on"],
        [dialogue, "and on"],
        [parenthetical, "(MORE)"],
      ]),
      flowingPage(2, [
        [character, "ANNA (CONT'D)"],
        [dialogue, "and the rest here."],
        null,
        [left, "She leaves."],
        null,
        [character, "BOB"],
        [dialogue, "Wait."],
        null,
        [character, "ANNA"],
        [dialogue, "No."],
      ]),
    ]);
    expect(fountain).toBe(
      "INT. HALL - DAY\n\nANNA\n(softly, to herself)\nThe first half goes here and on and on and the rest here.\n\nShe leaves.\n\nBOB\nWait.\n\nANNA\nNo.\n",
    );
    expect(summary.elements).toMatchObject({ character: 3, dialogue: 3, parenthetical: 1 });
  });

  it("keeps a new speech by the same speaker at the top of the next page apart (no (MORE), no continued mark)", () => {
    const { fountain, summary } = pdfPagesToFountain([
      flowingPage(1, [[left, "INT. HALL - DAY"], null, [character, "ANNA"], [dialogue, "The first speech."]]),
      flowingPage(2, [[character, "ANNA"], [dialogue, "A second speech."], null, [character, "BOB"], [dialogue, "Two."]]),
    ]);
    expect(fountain).toBe("INT. HALL - DAY\n\nANNA\nThe first speech.\n\nANNA\nA second speech.\n\nBOB\nTwo.\n");
    expect(summary.elements).toMatchObject({ character: 3, dialogue: 3 });
  });

  it("reads right-aligned and centred lines as transitions and centred text", () => {
    const { fountain } = pdfPagesToFountain([
      flowingPage(1, [
        [left, "INT. HALL - DAY"],
        null,
        [left, "Lights out."],
        null,
        [character, "BOB"],
        [dialogue, "Bye."],
        null,
        [540 - 7 * 7.2, "CUT TO:"],
        null,
        [centred("THE END"), "THE END"],
      ]),
    ]);
    expect(fountain).toBe("INT. HALL - DAY\n\nLights out.\n\nBOB\nBye.\n\nCUT TO:\n\n> THE END <\n");
  });

  it.each([
    ["no pages", [], PDF_IMAGE_ONLY],
    ["pages without text", [syntheticPage(1, []), syntheticPage(2, [[left, 700, "   "]])], PDF_IMAGE_ONLY],
    ["only page furniture", [syntheticPage(1, [[500, 750, "1."]])], PDF_NO_SCREENPLAY_TEXT],
    [
      "a letter",
      [flowingPage(1, [[72, "Dear Sam,"], null, [72, "Thank you for the script. We loved it."], null, [72, "Best wishes,"], [72, "Ann"]])],
      PDF_NOT_A_SCREENPLAY,
    ],
  ])("refuses %s", (_, pages, message) => {
    expect(() => pdfPagesToFountain(pages)).toThrow(message);
  });

  it("gives a letter back as plain text, paragraphs apart", () => {
    const letter = [
      flowingPage(1, [[72, "Dear Sam,"], null, [72, "Thank you for the script."], [72, "We loved it."], null, [500, "1."]]),
      flowingPage(2, [[72, "Best wishes,"], [72, "Ann"]]),
    ];
    expect(pdfPagesToPlainText(letter)).toBe("Dear Sam,\n\nThank you for the script.\nWe loved it.\n\nBest wishes,\nAnn\n");
    expect(pdfPagesToPlainText([syntheticPage(1, [])])).toBeNull();
  });
});

describe("formatPdfImportSummary", () => {
  const summary = (over: Partial<PdfImportSummary>, elements: Partial<PdfImportSummary["elements"]>): PdfImportSummary => ({
    pages: 1, pagesWithoutText: 0, unclassifiedLines: 0, droppedArtifacts: 0, titlePageDetected: false, warnings: [],
    ...over,
    elements: { scene_heading: 0, action: 0, character: 0, dialogue: 0, parenthetical: 0, transition: 0, centered: 0, ...elements },
  });
  it.each([
    [summary({}, { scene_heading: 3, character: 5, dialogue: 1 }), "Imported 1 page: 3 scenes, 5 character cues, 1 line of dialogue."],
    [summary({ pages: 2 }, { scene_heading: 1, character: 1, dialogue: 2 }), "Imported 2 pages: 1 scene, 1 character cue, 2 lines of dialogue."],
    [
      summary({ pages: 3, warnings: ["1 page had no selectable text and was skipped."] }, {}),
      "Imported 3 pages: 0 scenes, 0 character cues, 0 lines of dialogue. 1 page had no selectable text and was skipped.",
    ],
  ])("%#", (s, text) => {
    expect(formatPdfImportSummary(s)).toBe(text);
  });

  it("words the warnings by count", () => {
    const pages = [
      flowingPage(1, [[left, "INT. HALL - DAY"], null, [120, "lost line"], [120, "LOST LINE"]]),
      syntheticPage(2, []),
      syntheticPage(3, []),
    ];
    const { summary } = pdfPagesToFountain(pages);
    expect(summary.warnings).toEqual([
      "No dialogue column was detected, so every line was imported as action.",
      "2 pages had no selectable text and were skipped.",
      "2 lines did not match a known screenplay element and were imported as action.",
    ]);
  });
});

describe("runs of our own page, as PDF.js reports them", () => {
  const item = (str: string, x: number, width: number, y = 700) => ({ str, transform: [1, 0, 0, 1, x, y], width });
  const span = (...inside: object[]) => [{ type: "beginMarkedContent", tag: "Span" }, ...inside, { type: "endMarkedContent" }];
  // "INT. καφές 15": the Greek word is a span the page moved to at 144, drawn narrower than its cells on a
  // page that widens runs to them (the next run on the grid), or at its own width, 30, with the next run
  // right after it (its blank drawn first, which PDF.js leaves out); a smaller face may sit a little lower.
  it.each<[string, object[], number]>([
    ["runs widened to their cells", [item("INT.", 108, 28.8), ...span(item("καφές", 145, 30)), item("15", 187.2, 14.4)], 700],
    ["runs at their own width", [item("INT.", 108, 28.8), ...span(item("καφές", 144, 30, 699)), item(" ", 174, 7.2), item("15", 181.2, 14.4)], 699],
    ["a smaller face set lower", [item("INT.", 108, 28.8), ...span(item("καφές", 144, 30, 696)), item("15", 181.2, 14.4)], 696],
  ])("%s", (_name, items, spanY) => {
    const runs = ownPageRuns(items, { texts: ["καφές"], origins: [{ x: 144, y: spanY }] })!;
    const { lines } = pageLines({ number: 1, width: 612, height: 792, runs, own: true }, 7.2);
    expect(lines.map((line) => line.text)).toEqual(["INT. καφές 15"]);
  });
});
