// @vitest-environment node
// Our own PDF read back in every alphabet: a script in any language, printed with the fallback faces of
// the computer (installed fonts read from the disk here), comes back with the same words in the same
// order, each in its element and with its speaker, and its title page's draft date.
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { fileFallbackFonts, testFontsInstalled } from "../layout/testing/nodeFallbackFonts";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { extractPdfPagesHere } from "./pdfExtract";
import { pdfPagesToFountain } from "./pdfToFountain";
import { ALPHABETS, alphabetScript } from "./testing/alphabetScript";
import { importedStructure } from "./testing/importedStructure";
import { wordsWithSpeakers } from "./testing/wordsWithSpeakers";

const fonts = readScreenplayFonts();

async function readBack(script: string) {
  const pdf = await buildScreenplayPdf(script, "Read back", fonts, { fallbackFonts: fileFallbackFonts() });
  expect(pdf.unprintable).toEqual([]);
  const { pages } = await extractPdfPagesHere(pdf.bytes);
  return pdfPagesToFountain(pages);
}

const SEEDS = [1, 2, 3];

describe.skipIf(!testFontsInstalled())("our PDF in every alphabet", { timeout: 120_000 }, () => {
  it.each(ALPHABETS.flatMap((alphabet) => SEEDS.map((seed) => [alphabet.name, seed, alphabet] as const)))(
    "%s, seed %i",
    async (_name, seed, alphabet) => {
      const script = alphabetScript(seed, alphabet);
      const { fountain, summary } = await readBack(script);
      expect(wordsWithSpeakers(fountain)).toEqual(wordsWithSpeakers(script));
      expect(importedStructure(fountain).title).toEqual(importedStructure(script).title);
      expect(summary.warnings).toEqual([]);
    },
  );
});
