// @vitest-environment node
import { describe, expect, it } from "vitest";
import { pageContent, type PageFace, type PiecedLine } from "./pageContent";
import { fitShapedRun } from "./placeRun";
import type { ShapedGlyph } from "./shaping";
import { commonShift, shownGlyphs, spacingOf } from "./shownGlyphs";
import type { LayoutPage } from "./types";
import { testGlyph } from "./testing/shapedGlyphs";

const FONT_SIZE = 12;

const glyph = (id: number, width: number, cells: number | null, more: Partial<ShapedGlyph> = {}) => testGlyph(width, cells, { id, ...more });

/**
 * Where each glyph of shown glyphs lands, in thousandths of the font size from the run's start, and its
 * rise: the content's "TJ" arrays and "Ts" read as a PDF reader does, each glyph moving the pen on by its
 * width and the character spacing.
 */
function placed(show: string, widths: Map<string, number>, spacing: number): { x: number; rise: number }[] {
  const spacingUnits = (spacing * 1000) / FONT_SIZE;
  const out: { x: number; rise: number }[] = [];
  let pen = 0;
  let rise = 0;
  for (const op of show.matchAll(/\[([^\]]*)\] TJ|(-?[\d.]+) Ts/g)) {
    if (op[2] !== undefined) {
      rise = Number(op[2]);
      continue;
    }
    for (const item of op[1]!.matchAll(/<([0-9A-F]*)>|(-?[\d.]+)/g)) {
      if (item[2] !== undefined) {
        pen -= Number(item[2]);
        continue;
      }
      for (let i = 0; i < item[1]!.length; i += 4) {
        out.push({ x: pen, rise });
        pen += widths.get(item[1]!.slice(i, i + 4))! + spacingUnits;
      }
    }
  }
  return out;
}

describe("glyphs spaced by the character spacing", () => {
  // 1000 units a font size of 12: a cell is 600 units.
  const ideograph = (id: number) => glyph(id, 1000, 2);
  const blank = (id: number) => glyph(id, 500, 1, { blank: true });
  it.each([
    ["ideographs centred in two cells each", [1, 2, 3, 4, 5, 6].map(ideograph), 12, true],
    ["ideographs with blanks among them", [ideograph(1), ideograph(2), ideograph(3), ideograph(4), blank(9), ideograph(5), ideograph(6), ideograph(7), blank(9), ideograph(8)], 18, true],
    ["ideographs narrowed to fewer cells", [glyph(1, 1300, 2), ...[2, 3, 4, 5, 6].map(ideograph)], 12, true],
    ["a proportional run whose blanks take the room left", [glyph(1, 300, 1), glyph(2, 350, 1), blank(9), glyph(3, 300, 1), glyph(4, 320, 1), blank(9), glyph(5, 310, 1), glyph(6, 300, 1), blank(9), glyph(7, 300, 1)], 12, false],
    ["a letter with a mark raised and moved back over it", [glyph(1, 600, null), glyph(2, 200, 0, { advance: 0, xOffset: -400, yOffset: 500 }), glyph(3, 600, null)], 3, false],
  ])("%s: every glyph where the shifts alone put it", (_name, glyphs, cells, spaced) => {
    const fit = fitShapedRun(glyphs, 1000, FONT_SIZE, cells);
    const codes = glyphs.map((g) => g.id.toString(16).toUpperCase().padStart(4, "0"));
    const widths = new Map(glyphs.map((g, i) => [codes[i]!, g.width]));
    const common = commonShift(fit, codes.length);
    const plain = shownGlyphs(codes, fit);
    const show = shownGlyphs(codes, fit, common);
    const spacing = spacingOf(common, FONT_SIZE);
    const expected = placed(plain, widths, 0);
    const got = placed(show, widths, spacing);
    expect(got.map((g) => g.rise)).toEqual(expected.map((g) => g.rise));
    got.forEach((g, i) => expect(g.x, `glyph ${i}`).toBeCloseTo(expected[i]!.x, 6));
    // The spacing is used only where it leaves fewer numbers in the content.
    expect(common !== 0).toBe(spaced);
    if (spaced) expect(show.length).toBeLessThan(plain.length * 0.75);
    else expect(show).toBe(plain);
  });
});

describe("the character spacing on a page", () => {
  it("is set for the runs that have it and taken back before any other text", () => {
    const page: LayoutPage = { kind: "body", number: 1, items: [
      { text: "x", x: 180, y: 600, style: "regular", kind: "body", parts: [] },
      { text: "Plain line.", x: 108, y: 588, style: "regular", kind: "body", parts: [] },
    ] };
    const pieced: PiecedLine = { cells: 6, pieces: [
      { face: 0, show: "[<0001> 100 <0002>] TJ", offset: 0, scale: 100, spacing: 2.4 },
      { face: 0, show: "[<0003>] TJ", offset: 28.8, scale: 100, spacing: 2.4 },
      { face: "regular", show: "(!) Tj", offset: 36, scale: 100, spacing: 0 },
    ] };
    const faces = new Map<string, PageFace>();
    const faceOf = (key: string | number): PageFace => {
      const name = `F${String(key)}`;
      if (!faces.has(name)) faces.set(name, { name, encode: (text) => `(${text})` });
      return faces.get(name)!;
    };
    const ops = pageContent(page, [pieced, "Plain line."], faceOf, []).split("\n");
    const spacings = ops.filter((op) => op.endsWith(" Tc"));
    expect(spacings).toEqual(["2.4 Tc", "0 Tc"]);
    const at = (pattern: RegExp) => ops.findIndex((op) => pattern.test(op));
    expect(at(/^2\.4 Tc$/)).toBeLessThan(at(/<0001>/));
    expect(at(/^0 Tc$/)).toBeGreaterThan(at(/<0003>/));
    expect(at(/^0 Tc$/)).toBeLessThan(at(/\(!\) Tj/));
    // A line of the screenplay font alone after a spaced run is drawn unspaced too.
    const spacedToTheEnd: PiecedLine = { cells: 6, pieces: pieced.pieces.slice(0, 2) };
    const after = pageContent(page, [spacedToTheEnd, "Plain line."], faceOf, []).split("\n");
    expect(after.filter((op) => op.endsWith(" Tc"))).toEqual(["2.4 Tc", "0 Tc"]);
    expect(after.findIndex((op) => op === "0 Tc")).toBeLessThan(after.findIndex((op) => op.endsWith("(Plain line.) Tj")));
  });

  it("says a spacing exactly, to the millionth of a point", () => {
    expect(spacingOf(-200.195, 12)).toBe(2.40234);
    expect(spacingOf(-133.594, 12)).toBe(1.603128);
    expect(spacingOf(0, 12)).toBe(0);
  });
});
