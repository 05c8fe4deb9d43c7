// @vitest-environment node
// A fallback face's subset file is kept from one export to the next: the next export of the same
// glyphs finds it ready, and any other set or order of glyphs makes its own.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { fontkit } from "./screenplayFonts";
import { glyphRunsOfFirstPage } from "./testing/pdfGlyphRuns";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

const fonts = readScreenplayFonts();
const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

describe.skipIf(!existsSync(FONT))("a fallback face's subset from one export to the next", () => {
  const face = existsSync(FONT) ? fontkit.create(new Uint8Array(readFileSync(FONT))) : null;
  const outline = (ch: string) => face!.glyphForCodePoint(ch.codePointAt(0)!).path.toSVG();
  const service = fileFallbackFonts([{ file: FONT, index: 0 }]);
  const printedOutlines = async (speech: string) => {
    const { bytes } = await buildScreenplayPdf(`IVAN\n${speech}\n`, "Subset", fonts, { fallbackFonts: service });
    return (await glyphRunsOfFirstPage(bytes)).filter((run) => /[а-я]/u.test(run.text)).flatMap((run) => run.outlines);
  };
  it.each([
    ["the same letters", "жизнь"],
    ["the same letters in another order", "нзижь"],
    ["a letter fewer", "жизн"],
    ["a letter more", "жизнью"],
    ["the first again", "жизнь"],
  ])("%s: each glyph is its letter's", { timeout: 30_000 }, async (_name, speech) => {
    expect(await printedOutlines(speech)).toEqual(Array.from(speech, outline));
  });
});
