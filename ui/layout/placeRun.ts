import type { ShapedGlyph } from "./shaping";

/** Where a shaped run's glyphs go on the page: how the run sits in the cells of the page grid it takes. */

/** The pitch of the page grid: 7.2 pt a cell at 12 pt. */
export const CELL_WIDTH = 7.2;

/** How a shaped run is drawn in its cells. */
export interface FittedRun {
  /** Horizontal scaling, percent (100: none). */
  scale: number;
  /** Points after the run's first cell where its first glyph's pen starts. */
  offset: number;
  /** The shift before each glyph in thousandths of the font size (a PDF "TJ" array's numbers: positive moves left). */
  shifts: number[];
  /** Each glyph's rise above the baseline, in points (a PDF "Ts"). */
  rises: number[];
}

/**
 * How a shaped run sits in its cells. It starts at its first cell and ends at its last, so that a word
 * whose letters come from two faces reads as one word. Where every glyph stands for one character and
 * fills most of its cells (a monospaced face, CJK ideographs), each sits centred in that character's
 * cells, so the columns hold glyph by glyph. Otherwise (a proportional face, joined or reordered letters,
 * marks) the run keeps the shaper's spacing and offsets; a run wider than its cells is narrowed, and a
 * narrower one gives the room it has left to its blanks, or is widened where it has none.
 */
export function fitShapedRun(glyphs: readonly ShapedGlyph[], unitsPerEm: number, fontSize: number, cells: number): FittedRun {
  // Plain loops over the glyphs, nothing made per glyph but the answer: a long script fits tens of
  // thousands of runs.
  const n = glyphs.length;
  const cellUnits = (CELL_WIDTH * 1000) / fontSize; // a cell in thousandths of the font size
  // Filled in order from empty, so that they hold plain numbers with no holes: read glyph by glyph
  // further on, a list with holes hands each number out boxed.
  const rises: number[] = [];
  const shifts: number[] = [];
  let gridded = n > 0;
  for (let i = 0; i < n; i++) {
    const g = glyphs[i]!;
    rises.push((g.yOffset * fontSize) / unitsPerEm);
    if (gridded) {
      gridded =
        g.cells !== null && g.cells > 0 && (g.width * 1000) / unitsPerEm >= 0.7 * g.cells * cellUnits && g.xOffset === 0 && g.yOffset === 0;
    }
  }
  if (gridded) {
    let scale = 1;
    for (let i = 0; i < n; i++) {
      const g = glyphs[i]!;
      if (g.width > 0) scale = Math.min(scale, (g.cells! * cellUnits) / ((g.width * 1000) / unitsPerEm));
    }
    let trail = 0;
    for (let i = 0; i < n; i++) {
      const g = glyphs[i]!;
      const lead = ((g.cells! * cellUnits) / scale - (g.width * 1000) / unitsPerEm) / 2;
      shifts.push(-(trail + lead));
      trail = lead;
    }
    return { scale: scale * 100, offset: 0, shifts, rises };
  }
  const room = cells * cellUnits;
  let natural = 0;
  let blanks = 0;
  for (let i = 0; i < n; i++) {
    const g = glyphs[i]!;
    natural += (g.advance * 1000) / unitsPerEm;
    if (g.blank) blanks++;
  }
  let scale = 1;
  let spread = 0; // added after each blank
  if (cells > 0 && natural > 0) {
    if (natural > room) scale = room / natural;
    else if (blanks > 0) spread = (room - natural) / blanks;
    else scale = room / natural;
  }
  // Each glyph is placed where the shaper put it: the pen after the glyph before it has moved by that
  // glyph's width, and is moved on to the shaper's advance, then by this glyph's offset.
  let pen = 0; // where the glyphs so far leave the pen, from the run's start
  let at = 0; // where the shaper's advances put the next glyph
  for (let i = 0; i < n; i++) {
    const g = glyphs[i]!;
    const x = at + (g.xOffset * 1000) / unitsPerEm;
    shifts.push(-(x - pen));
    pen = x + (g.width * 1000) / unitsPerEm;
    at += (g.advance * 1000) / unitsPerEm + (g.blank ? spread : 0);
  }
  return { scale: scale * 100, offset: 0, shifts, rises };
}
