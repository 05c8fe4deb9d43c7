// @vitest-environment node
// Lines cut, shaped and fitted by one export are kept for the next: the next export gives the last one's
// codes again and prints them as they are, else gives their glyphs the codes of its own subsets, and cuts
// anew where a character goes to another face.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildScreenplayPdf } from "./buildScreenplayPdf";
import { glyphOperators, operatorsWithCodes } from "./keptLines";
import { fontkit } from "./screenplayFonts";
import { glyphRunsOfFirstPage } from "./testing/pdfGlyphRuns";
import { pageText, writeTempPdf } from "./testing/poppler";
import { fileFallbackFonts } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

describe("the operators of a kept run given this export's codes", () => {
  const hex = (n: number) => n.toString(16).toUpperCase().padStart(4, "0");
  // Each code stood for glyph code + 0x100 with a text of its own; this export gives that glyph code + 0x200.
  const givenFor = Array.from({ length: 16 }, (_, code) => (code === 9 ? undefined : { id: code + 0x100, text: `t${code}` }));
  const encode = (id: number, text: string) => (text === `t${id - 0x100}` ? hex(id + 0x100) : "????");
  it.each<[string, string, string | null]>([
    ["codes in one string", "[<000100020003>] TJ", "[<020102020203>] TJ"],
    ["codes apart, shifts between", "[-100 <0001> -50.5 <0002000a>] TJ", "[-100 <0201> -50.5 <0202020A>] TJ"],
    ["a raised mark", "[<0001>] TJ 1.5 Ts [<0002>] TJ 0 Ts", "[<0201>] TJ 1.5 Ts [<0202>] TJ 0 Ts"],
    ["no code", "[<>] TJ", "[<>] TJ"],
    ["a code given for no glyph", "[<00010009>] TJ", null],
    ["a code cut short", "[<00010>] TJ", null],
  ])("%s", (_name, show, again) => {
    const operators = glyphOperators(show, givenFor);
    expect(operators && operatorsWithCodes(operators, encode)).toBe(again);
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
    // Sung lines print in the italic, whose text is not encoded character by character: its codes cannot
    // be given again, and the kept line, now after one whose letters come first, takes this export's.
    const kept = "~Ivan: жизнь вода";
    await runsOf(`${kept}\n`, [MONO]);
    const { bytes } = await buildScreenplayPdf(`~Quiet: вода жизнь\n\n${kept}\n`, "Kept", fonts, { fallbackFonts: fileFallbackFonts([{ file: MONO, index: 0 }]) });
    const runs = (await glyphRunsOfFirstPage(bytes)).filter((run) => run.text.trim() !== "");
    expect(runs.map((run) => [run.text, run.outlines])).toEqual(["вода жизнь", "жизнь вода"].map((words) => [words, Array.from(words, outline)]));
    const lines = pageText(writeTempPdf(bytes), 1).split("\n").map((line) => line.trim()).filter((line) => line !== "");
    expect(lines).toEqual(["Quiet: вода жизнь", "Ivan: жизнь вода"]);
  });

  it("prints a kept line as it was after new lines that meet its letters and glyphs first", async () => {
    const face = fontkit.create(new Uint8Array(readFileSync(MONO)));
    const outline = (ch: string) => face.glyphForCodePoint(ch.codePointAt(0)!).path.toSVG();
    const kept = "Vodka: жизнь вода";
    await runsOf(`IVAN\n${kept}\n`, [MONO]);
    // The same letters of the fallback face, so the line is kept; the lines before it are new.
    const text = `MARY\nQuiet, please.\n\nIVAN\nвода жизнь\n\nIVAN\n${kept}\n`;
    const { bytes } = await buildScreenplayPdf(text, "Kept", fonts, { fallbackFonts: fileFallbackFonts([{ file: MONO, index: 0 }]) });
    const runs = (await glyphRunsOfFirstPage(bytes)).filter((run) => run.text.trim() !== "");
    expect(runs.map((run) => [run.text, run.outlines])).toEqual(["вода жизнь", "жизнь вода"].map((words) => [words, Array.from(words, outline)]));
    const lines = pageText(writeTempPdf(bytes), 1).split("\n").map((line) => line.trim()).filter((line) => line !== "");
    expect(lines).toEqual(["MARY", "Quiet, please.", "IVAN", "вода жизнь", "IVAN", kept]);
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
