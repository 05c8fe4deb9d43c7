// @vitest-environment node
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fitShapedRun } from "./placeRun";
import { scriptItems, shaperOf, shapingEngine } from "./shaping";
import { testGlyph } from "./testing/shapedGlyphs";

const T = "/usr/share/fonts/truetype";
const DEVANAGARI = `${T}/lohit-devanagari/Lohit-Devanagari.ttf`;
const ARABIC = `${T}/noto/NotoSansArabic-Regular.ttf`;
const HEBREW = `${T}/noto/NotoSansHebrew-Regular.ttf`;

async function shaperFor(file: string) {
  return shaperOf(await shapingEngine(), new Uint8Array(readFileSync(file)), 0);
}

describe("shaping with HarfBuzz", () => {
  it.skipIf(!existsSync(DEVANAGARI))("reorders a Devanagari vowel sign before its consonant and joins a conjunct", async () => {
    const shaper = await shaperFor(DEVANAGARI);
    // रवि: the sign ि is shown before व, and the reader's text stays with the first glyph of the cluster.
    const ravi = shaper.shape("रवि", false).glyphs;
    expect(ravi.map((g) => g.text)).toEqual(["र", "वि", ""]);
    // क्ष is one glyph, no visible virama.
    const ksha = shaper.shape("क्ष", false).glyphs;
    expect(ksha).toHaveLength(1);
    expect(ksha[0]!.text).toBe("क्ष");
  });

  it.skipIf(!existsSync(ARABIC))("joins Arabic letters, ه included, with their contextual forms", async () => {
    const shaper = await shaperFor(ARABIC);
    const alone = (ch: string) => shaper.shape(ch, true).glyphs[0]!.id;
    const word = shaper.shape("بهدوء", true).glyphs;
    // Shown right to left: the last letter first. The ه between ب and د is its medial form, not its own.
    const ha = word.find((g) => g.text === "ه")!;
    expect(ha.id).not.toBe(alone("ه"));
    expect(word.at(-1)!.text).toBe("ب");
    expect(word.at(-1)!.id).not.toBe(alone("ب"));
  });

  it.skipIf(!existsSync(HEBREW))("places Hebrew points over and under their letters", async () => {
    const glyphs = (await shaperFor(HEBREW)).shape("שָׁלוֹם", true).glyphs;
    const marks = glyphs.filter((g) => g.advance === 0);
    expect(marks.length).toBeGreaterThanOrEqual(2);
    expect(marks.some((g) => g.xOffset !== 0 || g.yOffset !== 0)).toBe(true);
  });

  it("hands each font file's face to HarfBuzz once, however often its bytes come again", async () => {
    if (!existsSync(DEVANAGARI)) return;
    const hb = await shapingEngine();
    expect(shaperOf(hb, new Uint8Array(readFileSync(DEVANAGARI)), 0)).toBe(shaperOf(hb, new Uint8Array(readFileSync(DEVANAGARI)), 0));
  });

  it.each([
    ["one script", "नमस्ते दुनिया", [[0, 13]]],
    ["punctuation goes with the letters before it", "Да, 中文。", [[0, 4], [4, 7]]],
    ["a leading blank goes with the first script", " αβ Да", [[0, 4], [4, 6]]],
  ])("cuts a run at script changes: %s", (_name, text, items) => {
    expect(scriptItems(text)).toEqual(items);
  });
});

describe("a shaped run in its cells", () => {
  const glyph = testGlyph;
  // 1000 units a font size of 12: a cell is 600 units.
  it.each([
    ["monospaced glyphs sit each in their cells", [glyph(500, 1), glyph(500, 1)], 2, { scale: 100, shifts: [-50, -100], rises: [0, 0] }],
    ["wide glyphs narrower than two cells are centred in them", [glyph(1000, 2), glyph(1000, 2)], 4, { scale: 100, shifts: [-100, -200], rises: [0, 0] }],
    ["a glyph wider than its cell narrows the run", [glyph(1200, 1)], 1, { scale: 50, shifts: [-0], rises: [0] }],
    ["a proportional word keeps its face's width, never widened to its cells", [glyph(300, 1), glyph(300, 1)], 2, { scale: 100, shifts: [-0, -0], rises: [0], width: 7.2 }],
    [
      "a run narrower than its cells keeps its blanks as the face has them",
      [glyph(300, 1), glyph(200, 1, { blank: true }), glyph(300, 1)],
      3,
      { scale: 100, shifts: [-0, -0, -0], rises: [0, 0, 0], width: 9.6 },
    ],
    [
      "a mark keeps the shaper's offsets, up and back over its letter",
      [glyph(600, null), glyph(200, 0, { advance: 0, xOffset: -400, yOffset: 500 })],
      1,
      { scale: 100, shifts: [-0, 400], rises: [0, 6] },
    ],
  ])("%s", (_name, glyphs, cells, fit) => {
    const got = fitShapedRun(glyphs, 1000, 12, cells);
    expect(got.offset).toBe(0);
    expect(got.scale).toBeCloseTo(fit.scale, 6);
    expect(got.shifts.map((n) => Math.round(n * 1000) / 1000 + 0)).toEqual(fit.shifts.map((n) => n + 0));
    expect(got.rises.slice(0, fit.rises.length)).toEqual(fit.rises);
    if ("width" in fit) expect(got.width).toBeCloseTo(fit.width!, 6);
  });
});
