import bidiFactory from "bidi-js";
import { columnsOfCodePoint } from "./columns";

/**
 * A printed line cut into runs that each print in one face: the screenplay font, one fallback face of
 * the writer's computer, or "?" for a character no font has. Runs come in visual order (the Unicode
 * bidirectional algorithm), each with the cells of the page grid it takes, so every run can be placed at
 * its own column and fitted to its cells.
 */

/** Where one character prints: the screenplay font, a fallback face (by number), nowhere ("?"). */
export type CharacterSource = "screenplay" | "missing" | number;

export interface PrintedRun {
  source: CharacterSource;
  /** The run's characters in logical order (what a shaper is given). */
  text: string;
  /** Whether the run reads right to left: its characters are shown in the reverse of `text`. */
  rtl: boolean;
  /** The first cell of the run, counted from the line's start, and the cells it takes. */
  cell: number;
  cells: number;
}

// Format characters (zero-width spaces and joiners, the byte order mark, bidirectional controls, the soft
// hyphen) and variation selectors: they shape or steer the text around them but print nothing.
const SILENT = /^[\p{Cf}\uFE00-\uFE0F\u{E0100}-\u{E01EF}]$/u;

/** Whether a character prints nothing of its own. */
export function printsNothing(cp: number): boolean {
  if (cp < 0xad) return false;
  return SILENT.test(String.fromCodePoint(cp));
}

// Right-to-left letters, or a control that opens a right-to-left stretch: only a line with one of them
// needs the bidirectional algorithm.
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc\u202b\u202e\u2067\u200f\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

let bidi: ReturnType<typeof bidiFactory> | null = null;

interface Placed {
  cp: number;
  rtl: boolean;
}

/** The line's characters in visual order, each with its direction. */
function visualOrder(text: string): Placed[] {
  if (!RIGHT_TO_LEFT.test(text)) {
    return Array.from(text, (ch) => ({ cp: ch.codePointAt(0)!, rtl: false }));
  }
  bidi ??= bidiFactory();
  // The line's own first strong letter sets its direction, as the editor shows it.
  const levels = bidi.getEmbeddingLevels(text.replace(ASTRAL, standInOfAstral));
  const order = Array.from({ length: text.length }, (_, i) => i);
  for (const [start, end] of bidi.getReorderSegments(text, levels)) {
    for (let a = start, b = end; a < b; a++, b--) [order[a], order[b]] = [order[b]!, order[a]!];
  }
  const mirrored = bidi.getMirroredCharactersMap(text, levels.levels);
  const placed: Placed[] = [];
  for (const i of order) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xdc00 && unit <= 0xdfff && i > 0 && isHighSurrogate(text.charCodeAt(i - 1))) continue;
    const mirror = mirrored.get(i);
    placed.push({ cp: mirror !== undefined ? mirror.codePointAt(0)! : text.codePointAt(i)!, rtl: (levels.levels[i]! & 1) === 1 });
  }
  return placed;
}

// The bidirectional library reads UTF-16 units one by one: a character beyond the first plane is given
// to it as two units of its own class (emoji and symbols are neutral, the right-to-left scripts'
// letters are right-to-left, any other is a left-to-right letter).
const ASTRAL = /[\u{10000}-\u{10ffff}]/gu;

function standInOfAstral(ch: string): string {
  const cp = ch.codePointAt(0)!;
  if (cp >= 0x1f000 && cp <= 0x1fbff) return "\ufffc\ufffc";
  if ((cp >= 0x10800 && cp <= 0x10fff) || (cp >= 0x1e800 && cp <= 0x1efff)) return "\u05d0\u05d0";
  return "AA";
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

/**
 * The runs of one printed line. `sourceOf` tells where each character prints; characters that print
 * nothing are left out. A character printed as "?" is a run of its own, taking at least one cell.
 */
export function printedRuns(text: string, sourceOf: (cp: number) => CharacterSource): PrintedRun[] {
  const runs: PrintedRun[] = [];
  let cell = 0;
  let open: (PrintedRun & { visual: number[] }) | null = null;
  const close = () => {
    if (!open) return;
    const logical = open.rtl ? [...open.visual].reverse() : open.visual;
    runs.push({ source: open.source, text: String.fromCodePoint(...logical), rtl: open.rtl, cell: open.cell, cells: open.cells });
    open = null;
  };
  for (const { cp, rtl } of visualOrder(text)) {
    if (printsNothing(cp)) continue;
    const source = sourceOf(cp);
    const cells = source === "missing" ? Math.max(1, columnsOfCodePoint(cp)) : columnsOfCodePoint(cp);
    if (!open || source === "missing" || open.source !== source || open.rtl !== rtl) {
      close();
      open = { source, text: "", rtl, cell, cells: 0, visual: [] };
    }
    open.visual.push(cp);
    open.cells += cells;
    cell += cells;
  }
  close();
  return runs;
}

/** The characters of a run in the order they are shown, mirrored where they read right to left. */
export function shownText(run: PrintedRun): string {
  return run.rtl ? Array.from(run.text).reverse().join("") : run.text;
}

/** The pitch of the page grid: 7.2 pt a cell at 12 pt. */
export const CELL_WIDTH = 7.2;

/**
 * Where a run of a fallback face sits in its cells: at its start, and scaled down horizontally (a
 * percentage) where its natural width is wider than its cells; a narrower run is centred in them.
 */
export function fitToCells(naturalWidth: number, cells: number): { offset: number; scale: number } {
  const room = cells * CELL_WIDTH;
  if (cells === 0 || naturalWidth <= 0) return { offset: 0, scale: 100 };
  if (naturalWidth > room) return { offset: 0, scale: (100 * room) / naturalWidth };
  return { offset: (room - naturalWidth) / 2, scale: 100 };
}

/** One glyph of a shaped run, in the font's units: its width in the PDF, where the shaper puts the next one. */
export interface ShapedGlyph {
  /** The glyph's advance as the embedded font's widths give it. */
  width: number;
  /** The advance the shaper gave it (marks: none). */
  advance: number;
  /** The shaper's horizontal offset of the glyph. */
  offset: number;
  /** Cells of the one character the glyph stands for; null for a glyph of several characters or part of one. */
  cells: number | null;
}

/**
 * How a shaped run of a fallback face is drawn in its cells: its horizontal scaling (percent), where it
 * starts (points after its first cell), and the shift before each glyph in thousandths of the font size
 * (a PDF "TJ" array's numbers: positive moves left). Where every glyph stands for one character and
 * fills most of its cells (a monospaced face, CJK ideographs), each sits centred in that character's
 * cells, so the columns hold glyph by glyph; otherwise (a proportional face, joined or reordered
 * letters, marks) the shaped run keeps its own spacing and is fitted to its cells as a whole.
 */
export function fitShapedRun(
  glyphs: readonly ShapedGlyph[],
  unitsPerEm: number,
  fontSize: number,
  cells: number,
): { scale: number; offset: number; shifts: number[] } {
  const perMille = (units: number) => (units * 1000) / unitsPerEm;
  const cellUnits = (CELL_WIDTH * 1000) / fontSize; // a cell in thousandths of the font size
  // Glyph by glyph only for a face drawn to a grid of its own (every glyph fills most of its cells): the
  // letters of a proportional face spaced out to cells would stand apart as words of their own.
  const gridded = (g: ShapedGlyph) => g.cells !== null && g.cells > 0 && perMille(g.width) >= 0.7 * g.cells * cellUnits;
  if (glyphs.length > 0 && glyphs.every(gridded)) {
    let scale = 1;
    for (const g of glyphs) if (g.width > 0) scale = Math.min(scale, (g.cells! * cellUnits) / perMille(g.width));
    const shifts: number[] = [];
    let trail = 0;
    for (const g of glyphs) {
      const lead = ((g.cells! * cellUnits) / scale - perMille(g.width)) / 2;
      shifts.push(-(trail + lead));
      trail = lead;
    }
    return { scale: scale * 100, offset: 0, shifts };
  }
  const shifts: number[] = [];
  let carried = 0; // what the last glyph's own offset left to undo
  let natural = 0;
  for (const shapedGlyph of glyphs) {
    // A mark the shaper left an advance to (a font without mark positioning) sits over the glyph before it.
    const g = shapedGlyph.cells === 0 && shapedGlyph.advance > 0 ? { ...shapedGlyph, advance: 0, offset: shapedGlyph.offset - shapedGlyph.advance } : shapedGlyph;
    shifts.push(-(perMille(g.offset) - carried));
    carried = perMille(g.offset) + perMille(g.width) - perMille(g.advance);
    natural += (perMille(g.advance) * fontSize) / 1000;
  }
  const fit = fitToCells(natural, cells);
  return { scale: fit.scale, offset: fit.offset, shifts };
}
