import { describe, expect, it } from "vitest";
import { INK_ABOVE, INK_BELOW, runInk, sizedToLine } from "./placeRun";
import { testGlyph } from "./testing/shapedGlyphs";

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
