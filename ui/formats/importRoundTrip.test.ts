// Round trips over generated scripts: what our own PDF and Final Draft exports write, the import reads
// back with every heading, cue and line of dialogue.
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { parseEmphasis } from "./emphasis";
import { finalDraftToFountain } from "./finalDraftReader";
import { fountainToFinalDraft } from "./finalDraftWriter";
import { extractPdfPagesHere } from "./pdfExtract";
import { pdfPagesToFountain } from "./pdfToFountain";
import { importedStructure, type ImportedStructure } from "./testing/importedStructure";
import { roundTripScript } from "./testing/roundTripScript";
import { wordsWithSpeakers } from "./testing/wordsWithSpeakers";
import { isSceneHeadingStart } from "./screenplayPatterns";

const SEEDS = [1, 2, 3, 4, 5, 6, 7, 8];

/** Emphasis as styled runs, so that two ways of writing the same emphasis compare equal. */
function styledRuns(text: string): string {
  return parseEmphasis(text)
    .map((r) => `${r.bold ? "B" : ""}${r.italic ? "I" : ""}${r.underline ? "U" : ""}:${r.text}`)
    .join("|")
    .replace(/\s+/g, " ");
}

const plainSpeech = (s: ImportedStructure["speeches"][number]) => ({
  ...s,
  parts: s.parts.map((p) => parseEmphasis(p).map((r) => r.text).join("").replace(/\s+/g, " ")),
});

describe("Fountain -> our PDF -> import", () => {
  // A printed page cannot carry a forced heading (it prints like action, so only headings that start
  // with INT., EXT. and the like come back as headings) nor emphasis (printed in the font's faces, which
  // the text of the page does not tell apart); everything else a reader sees must come back: every
  // standard heading, every cue with its extension and side of a pair, every parenthetical and every
  // line of dialogue, in order.
  it.each(SEEDS)("seed %i", async (seed) => {
    const script = roundTripScript(seed, 14, { markup: false });
    const pdf = await buildScreenplayPdf(script, "Round trip", readScreenplayFonts());
    const { pages } = await extractPdfPagesHere(pdf.bytes);
    const { fountain, summary } = pdfPagesToFountain(pages);
    const before = importedStructure(script);
    const after = importedStructure(fountain);
    expect(after.headings).toEqual(before.headings.filter(isSceneHeadingStart));
    expect(after.speeches.map(plainSpeech)).toEqual(before.speeches.map(plainSpeech));
    expect(after.title).toEqual(before.title);
    expect(summary.warnings).toEqual([]);
  }, 60_000);
});

describe("Fountain with sung lines and hyphenated words -> our PDF -> import", () => {
  // The words of the page come back in order, each in its element and with its speaker: a word the
  // wrap broke after its hyphen is one word again, a sung line is sung again.
  it.each(SEEDS)("seed %i", async (seed) => {
    const script = roundTripScript(seed, 14, { markup: false, sungAndHyphenated: true });
    const pdf = await buildScreenplayPdf(script, "Round trip", readScreenplayFonts());
    const { pages } = await extractPdfPagesHere(pdf.bytes);
    const brokeAtHyphen = pages.some((page) => page.runs.some((run) => /\w-$/.test(run.text)));
    const { fountain, summary } = pdfPagesToFountain(pages);
    expect(wordsWithSpeakers(fountain)).toEqual(wordsWithSpeakers(script));
    expect(summary.warnings).toEqual([]);
    // Each seed's page does break words after their hyphens, and sings.
    expect(brokeAtHyphen).toBe(true);
    expect(script).toMatch(/^~/m);
  }, 60_000);
});

describe("Fountain -> our Final Draft -> import", () => {
  it.each(SEEDS)("seed %i keeps every element and its emphasis, and a second trip changes nothing", (seed) => {
    const script = roundTripScript(seed, 14, { markup: true });
    const once = finalDraftToFountain(fountainToFinalDraft(script).xml);
    const before = importedStructure(script);
    const after = importedStructure(once);
    // The reader writes no title page (it is not read back from the file).
    expect({ ...after, title: {} }).toMatchObject({
      headings: before.headings,
      centred: before.centred,
      pageBreaks: before.pageBreaks,
    });
    const speeches = (s: ImportedStructure) =>
      s.speeches.map((sp) => ({ ...sp, parts: sp.parts.map((p) => (p.startsWith("said: ") ? styledRuns(p.slice(6)) : p)) }));
    expect(speeches(after)).toEqual(speeches(before));
    expect(after.actions.map(styledRuns)).toEqual(before.actions.map(styledRuns));
    expect(finalDraftToFountain(fountainToFinalDraft(once).xml)).toBe(once);
  });
});
