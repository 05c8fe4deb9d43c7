import { describe, expect, it } from "vitest";
import { CELL_WIDTH, INK_ABOVE, INK_BELOW, runInk, setLine, sizedToLine } from "./placeRun";
import { testGlyph } from "./testing/shapedGlyphs";

describe("a line's runs set one after the other", () => {
  it.each([
    ["runs as wide as their cells stay on the grid", [14.4, 7.2, 21.6], 6, { starts: [0, 14.4, 21.6], squeeze: 1 }],
    ["narrower runs follow each other, the room left after the line", [10, 3, 7.2], 6, { starts: [0, 10, 13], squeeze: 1 }],
    ["a line wider than its cells is narrowed as a whole", [28.8, 14.4], 4, { starts: [0, 19.2], squeeze: 2 / 3 }],
    ["an empty line", [], 0, { starts: [], squeeze: 1 }],
  ])("%s", (_name, widths, cells, expected) => {
    const got = setLine(widths.map((width) => ({ width })), cells);
    expect(got.squeeze).toBeCloseTo(expected.squeeze, 9);
    got.starts.forEach((start, i) => expect(start).toBeCloseTo(expected.starts[i]!, 9));
    expect(got.starts).toHaveLength(expected.starts.length);
    // Never widened: the line ends within its cells.
    const end = widths.reduce((sum, w) => sum + w * got.squeeze, 0);
    expect(end).toBeLessThanOrEqual(cells * CELL_WIDTH + 1e-9);
  });
});

describe("a run's ink kept inside its line", () => {
  // Ink in em above (positive) and below (negative) the baseline.
  it.each([
    ["Latin-like ink stays as it is", 0.7, -0.2, { size: 12, rise: 0 }],
    ["a tall letter with nothing below is lowered, not made smaller", 0.9, 0, { size: 12, rise: -2.3 }],
    ["a deep letter with nothing above is raised", 0.3, -0.4, { size: 12, rise: 1.8 }],
    ["marks above and below: made smaller to the band's height", 1.0, -0.35, { size: 8.518, rise: -0.018 }],
  ])("%s", (_name, top, bottom, expected) => {
    const { size, rise } = sizedToLine(top, bottom, 12);
    expect(size).toBeCloseTo(expected.size, 3);
    expect(rise).toBeCloseTo(expected.rise, 3);
    expect(top * size + rise).toBeLessThanOrEqual(INK_ABOVE + 1e-9);
    expect(bottom * size + rise).toBeGreaterThanOrEqual(-INK_BELOW - 1e-9);
    expect(size).toBeLessThanOrEqual(12);
  });

  it("measures the ink where the shaper put each glyph", () => {
    const ink = new Map<number, readonly [number, number]>([
      [1, [700, 0]],
      [2, [200, -100]],
      [3, [0, 0]],
    ]);
    // A letter, a mark raised 600 units over it, a blank of no ink.
    const glyphs = [testGlyph(600, 1, { id: 1 }), testGlyph(0, 0, { id: 2, yOffset: 600 }), testGlyph(300, 1, { id: 3, yOffset: -900 })];
    expect(runInk(glyphs, 1000, (id) => ink.get(id)!)).toEqual([0.8, 0]);
  });
});
