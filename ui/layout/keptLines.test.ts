// @vitest-environment node
// Lines cut, shaped and fitted by one export are kept for the next: the next export gives their glyphs
// the codes of its own subsets, and cuts anew where a character goes to another face.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { operatorsAroundCodes, operatorsWithCodes } from "./keptLines";
import { fontkit } from "./screenplayFonts";
import { glyphRunsOfFirstPage } from "./testing/pdfGlyphRuns";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

describe("operators written around codes to come", () => {
  it.each([
    ["codes in one string", "[<\0\0\0>] TJ"],
    ["codes apart, a shift between", "[-100 <\0> -50.5 <\0\0>] TJ"],
    ["a code first and last", "\0 x \0"],
    ["no code", "<> Tj"],
  ])("%s: filled in order", (_name, written) => {
    const { literals, counts } = operatorsAroundCodes(written);
    const ids = Array.from({ length: counts.reduce((a, b) => a + b, 0) }, (_, i) => i);
    const texts = ids.map((i) => `t${i}`);
    let n = 0;
    expect(operatorsWithCodes(literals, counts, ids, texts, (id, text) => `${id}${text}`)).toBe(written.replace(/\0/g, () => `${n}t${n++}`));
  });
});

const T = "/usr/share/fonts/truetype";
const MONO = `${T}/dejavu/DejaVuSansMono.ttf`;
const SANS = `${T}/dejavu/DejaVuSans.ttf`;
const NOTO_HEBREW = `${T}/noto/NotoSansHebrew-Regular.ttf`;
const fonts = readScreenplayFonts();
const runsOf = async (text: string, files: string[]) => {
  const { bytes, unprintable } = await buildScreenplayPdf(text, "Kept", fonts, { fallbackFonts: fileFallbackFonts(files.map((file) => ({ file, index: 0 }))) });
  return { runs: (await glyphRunsOfFirstPage(bytes)).filter((run) => run.text.trim() !== ""), unprintable };
};

describe.skipIf(![MONO, SANS, NOTO_HEBREW].every(existsSync))("lines kept from one export to the next", { timeout: 60_000 }, () => {
  it("prints a kept line's glyphs under the codes of the next export's subset", async () => {
    const face = fontkit.create(new Uint8Array(readFileSync(MONO)));
    const outline = (ch: string) => face.glyphForCodePoint(ch.codePointAt(0)!).path.toSVG();
    await runsOf("IVAN\nжизнь\n", [MONO]);
    // The kept line now comes after one whose letters take the first codes of the subset.
    const { runs } = await runsOf("IVAN\nвода\n\nIVAN\nжизнь\n", [MONO]);
    expect(runs.map((run) => run.outlines)).toEqual(["вода", "жизнь"].map((word) => Array.from(word, outline)));
  });

  it("cuts a line anew where its characters go to another face", async () => {
    const text = "YOSSI\nשלום עולם\n";
    expect((await runsOf(text, [SANS])).runs.map((run) => run.face)).toEqual(["DejaVuSans"]);
    expect((await runsOf(text, [NOTO_HEBREW])).runs.map((run) => run.face)).toEqual(["NotoSansHebrew-Regular"]);
  });

  it("names the characters no face has at every export", async () => {
    const text = "IVAN\nжизнь \u{1D11E}\n";
    for (let i = 0; i < 2; i++) expect((await runsOf(text, [MONO])).unprintable).toEqual(["\u{1D11E}"]);
  });
});
