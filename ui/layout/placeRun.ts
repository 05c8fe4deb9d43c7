import type { ShapedGlyph } from "./shaping";

/** Where a shaped run's glyphs go on the page: how big the run is, where it starts, how its glyphs follow each other. */

/** The pitch of the page grid: 7.2 pt a cell at 12 pt. */
export const CELL_WIDTH = 7.2;

/** How a shaped run is drawn. */
export interface FittedRun {
  /** Horizontal scaling, percent (100: none); never above 100. */
  scale: number;
  /** Points after the run's start where its first glyph's pen starts. */
  offset: number;
  /** The shift before each glyph in thousandths of the font size (a PDF "TJ" array's numbers: positive moves left). */
  shifts: number[];
  /** Each glyph's rise above the baseline, in points (a PDF "Ts"). */
  rises: number[];
  /** The run's width in points, at its scaling. */
  width: number;
}

/**
 * How a shaped run is set. Where every glyph stands for one character and fills most of its cells (a
 * monospaced face, CJK ideographs), each sits centred in that character's cells, so the columns hold
 * glyph by glyph (a glyph wider than its cells narrowed). Otherwise (a proportional face, joined or
 * reordered letters, marks) the run is set as a text engine sets it: at its face's own width, the
 * shaper's advances and offsets as they are. A line wider than its cells is narrowed as a whole by its
 * caller (`setLine`), never widened. `grid`: false for a run made smaller than the page's size (its glyphs
 * would stand apart in cells of the page's size), set at its own width.
 */
export function fitShapedRun(glyphs: readonly ShapedGlyph[], unitsPerEm: number, fontSize: number, cells: number, grid = true): FittedRun {
  // Plain loops over the glyphs, nothing made per glyph but the answer: a long script fits tens of
  // thousands of runs.
  const n = glyphs.length;
  const cellUnits = (CELL_WIDTH * 1000) / fontSize; // a cell in thousandths of the font size
  // Filled in order from empty, so that they hold plain numbers with no holes: read glyph by glyph
  // further on, a list with holes hands each number out boxed.
  const rises: number[] = [];
  const shifts: number[] = [];
  let gridded = grid && n > 0;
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
    return { scale: scale * 100, offset: 0, shifts, rises, width: cells * CELL_WIDTH };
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
    at += (g.advance * 1000) / unitsPerEm;
  }
  return { scale: 100, offset: 0, shifts, rises, width: (at * fontSize) / 1000 };
}

/**
 * The band of a printed line, in points from its baseline at 12 points a line: the ink of the screenplay
 * font's letters reaches 0.705 em above the baseline and 0.25 em below (8.46 and 3 points); a run of
 * another face keeps its ink inside the same band, half a point short of the next line's, so that no
 * line inks the one above or below while lines stay six to the inch.
 */
export const INK_ABOVE = 8.5;
export const INK_BELOW = 3;

/** A run's size and its rise off the baseline (points): where its ink stays inside the line's band. */
export interface RunSize {
  size: number;
  rise: number;
}

/**
 * The size (at most `fontSize`) and rise of a run whose ink reaches `top` em above its baseline and
 * `bottom` em below it (negative), so that its ink stays inside the line's band: made smaller only as
 * much as its ink is taller than the band, then raised or lowered only as much as it still reaches out.
 */
export function sizedToLine(top: number, bottom: number, fontSize: number): RunSize {
  const height = top - bottom;
  const size = height > 0 ? Math.min(fontSize, (INK_ABOVE + INK_BELOW) / height) : fontSize;
  // Sizes and rises in thousandths of a point, as content writes them, rounded towards the band.
  const rounded = Math.floor(size * 1000) / 1000;
  let rise = 0;
  if (top * rounded > INK_ABOVE) rise = INK_ABOVE - top * rounded;
  else if (bottom * rounded < -INK_BELOW) rise = -INK_BELOW - bottom * rounded;
  // Rounded away from the baseline, past the error of the products above.
  const thousandths = Math.round(rise * 1e6) / 1000;
  return { size: rounded, rise: (rise > 0 ? Math.ceil(thousandths) : Math.floor(thousandths)) / 1000 + 0 };
}

/**
 * Where a shaped run's ink reaches above and below its baseline, in em (below: negative): each glyph's
 * ink (`inkOf`, in font units: [top, bottom]) where the shaper put it. [0, 0] for a run of no ink.
 */
export function runInk(glyphs: readonly ShapedGlyph[], unitsPerEm: number, inkOf: (id: number) => readonly [number, number]): [number, number] {
  let top = 0;
  let bottom = 0;
  for (let i = 0; i < glyphs.length; i++) {
    const g = glyphs[i]!;
    const [up, down] = inkOf(g.id);
    if (up === down) continue;
    if (up + g.yOffset > top) top = up + g.yOffset;
    if (down + g.yOffset < bottom) bottom = down + g.yOffset;
  }
  return [top / unitsPerEm, bottom / unitsPerEm];
}

/** One run of a line to be set: its width at its own size, in points. */
export interface SetRun {
  width: number;
}

/** Where the runs of a line go: each one's start from the line's left end, and the scaling of all of them. */
export interface SetLine {
  starts: number[];
  /** The line's narrowing, a fraction (1: none). */
  squeeze: number;
}

/**
 * A line's runs (in visual order) set one after the other from where the line starts on the page (the
 * left end of its cells, where every line of its column starts), each at its own width. A line wider
 * than its cells is narrowed as a whole into them; a narrower one leaves the room after it.
 */
export function setLine(runs: readonly SetRun[], cells: number): SetLine {
  let natural = 0;
  for (const run of runs) natural += run.width;
  const room = cells * CELL_WIDTH;
  const squeeze = natural > room && natural > 0 ? room / natural : 1;
  let at = 0;
  const starts: number[] = [];
  for (const run of runs) {
    starts.push(at);
    at += run.width * squeeze;
  }
  return { starts, squeeze };
}
