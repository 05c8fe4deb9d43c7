import type { ShapedGlyph } from "../shaping";

/** A shaped glyph for tests: one character's, as wide as its advance, on the baseline, unless told otherwise. */
export const testGlyph = (width: number, cells: number | null, more: Partial<ShapedGlyph> = {}): ShapedGlyph => ({
  id: 1,
  text: "x",
  width,
  advance: width,
  xOffset: 0,
  yOffset: 0,
  cells,
  blank: false,
  ...more,
});
