import { threeDecimals } from "./pdfNumbers";
import type { FittedRun } from "./placeRun";
import type { ShapedGlyph } from "./shaping";

/**
 * A placed run's glyph codes as content operators ("TJ" arrays, rises, the run's character spacing), and
 * whether a reader can take the run's text from its glyphs alone.
 */

/** A shift of a "TJ" array as written: thousandths of the font size, to three decimals. */
export const roundedShift = (shift: number | undefined): number => Math.round((shift ?? 0) * 1000) / 1000;

// The shifts of a run met so far and how often, the lists kept for the next run; a run has a handful of
// different ones, and past this many the others are not counted (any shift gives the same places), so
// that the count stays one walk over the glyphs.
const shiftValues: number[] = [];
const shiftTally: number[] = [];
const MOST_SHIFTS_COUNTED = 32;

/**
 * The shift that most glyphs after a run's first have before them, where giving it once for the run
 * saves numbers, else 0. Glyphs centred in cells of one
 * width (ideographs, a monospaced face) all have the same, and a number before every glyph is a third
 * of such a page's content: the page's character spacing gives it once for the run.
 */
export function commonShift(fit: FittedRun, count: number): number {
  // Most runs have one shift at most after their first glyph: told without counting each.
  let only = 0;
  let onlyCount = 0;
  let zeros = 0;
  let i = 1;
  for (; i < count; i++) {
    const shift = roundedShift(fit.shifts[i]);
    if (shift === 0) zeros++;
    else if (onlyCount === 0 || shift === only) {
      only = shift;
      onlyCount++;
    } else break;
  }
  if (i === count) return onlyCount - zeros >= 3 ? only : 0;
  let met = 0;
  let best = 0;
  let bestCount = 0;
  let none = 0;
  for (let i = 1; i < count; i++) {
    const shift = roundedShift(fit.shifts[i]);
    if (shift === 0) {
      none++;
      continue;
    }
    let k = 0;
    while (k < met && shiftValues[k] !== shift) k++;
    if (k === met) {
      if (met === MOST_SHIFTS_COUNTED) continue;
      shiftValues[met] = shift;
      shiftTally[met++] = 0;
    }
    const n = ++shiftTally[k]!;
    if (n > bestCount) {
      best = shift;
      bestCount = n;
    }
  }
  // The glyphs with no shift would each need one then; setting the spacing and taking it back costs
  // about as much as two numbers of the array.
  return bestCount - none >= 3 ? best : 0;
}

/**
 * The character spacing ("Tc", in points) that moves each glyph on by a shift of a "TJ" array: both are
 * scaled alike by the horizontal scaling, so the glyphs land where the shifts put them. The shift has
 * three decimals and the font size is whole: six decimals say it exactly.
 */
export function spacingOf(shift: number, fontSize: number): number {
  return Math.round(((-shift * fontSize) / 1000) * 1e6) / 1e6 + 0;
}

/**
 * A shaped run's glyphs as content operators: one "TJ" array of glyph codes and the shifts before them,
 * broken where a glyph is raised or lowered off the baseline (a mark placed by the shaper) by a "Ts".
 * With a common shift, the character spacing moves every glyph on by it (set by the caller), and each
 * glyph after the first has only what differs from it before it.
 */
export function shownGlyphs(codes: readonly string[], fit: FittedRun, common = 0): string {
  if (codes.length === 0) return "";
  // Most runs are on the baseline with no shift after their first glyph but the common one: one string.
  let oneString = true;
  for (let i = 0; i < codes.length && oneString; i++) {
    if (Math.round((fit.rises[i] ?? 0) * 1000) !== 0) oneString = false;
    else if (i > 0) oneString = (common === 0 ? roundedShift(fit.shifts[i]) : Math.round((roundedShift(fit.shifts[i]) - common) * 1000) / 1000) === 0;
  }
  if (oneString) {
    const first = roundedShift(fit.shifts[0]);
    return `${first === 0 ? "[<" : `[${threeDecimals(first)} <`}${codes.join("")}>] TJ`;
  }
  // Written piece by piece into one list and joined once: the string is kept with its line, and one
  // added to piece by piece would be kept as a chain of all its pieces.
  const parts = shownParts;
  parts.length = 0;
  let open = false; // whether a TJ array is open, its last hex string too
  let written = false;
  let rise = 0;
  const close = () => {
    if (open) parts.push(">] TJ");
    open = false;
  };
  const riseOf = (i: number) => Math.round((fit.rises[i] ?? 0) * 1000) / 1000;
  const shiftOf = (i: number) => (i === 0 || common === 0 ? roundedShift(fit.shifts[i]) : Math.round((roundedShift(fit.shifts[i]) - common) * 1000) / 1000);
  for (let i = 0; i < codes.length; ) {
    const wanted = riseOf(i);
    if (wanted !== rise) {
      close();
      parts.push(written ? " " : "", `${threeDecimals(wanted)} Ts`);
      written = true;
      rise = wanted;
    }
    const shift = shiftOf(i);
    // Glyphs with no shift between them share one hex string.
    if (shift !== 0 || !open) {
      if (!open) parts.push(written ? " [" : "[");
      else parts.push("> ");
      open = written = true;
      parts.push(shift === 0 ? "<" : `${threeDecimals(shift)} <`);
    }
    parts.push(codes[i]!);
    for (i++; i < codes.length && shiftOf(i) === 0 && riseOf(i) === rise; i++) parts.push(codes[i]!);
  }
  close();
  if (rise !== 0) parts.push(" 0 Ts");
  return parts.join("");
}

// The pieces of the glyph operators being written, the list kept for the next call.
const shownParts: string[] = [];

/**
 * Whether a shaped run's glyphs, read in the order shown through the characters each one was put into the
 * subset under, give exactly the text, and readers that place glyphs by where they stand find them as
 * one word: every glyph stands for characters of its own (no glyph of a cluster is left without), none
 * is raised or lowered off the baseline, none is moved back over the one before, and within a word each
 * glyph follows the one before with no gap but the run's character spacing (which readers count in the
 * glyph's width): a gap there is taken for a blank.
 */
export function readsAsText(glyphs: readonly ShapedGlyph[], fit: FittedRun, text: string, common = 0): boolean {
  if (glyphs.length === 0) return false;
  let at = 0;
  for (let i = 0; i < glyphs.length; i++) {
    const glyph = glyphs[i]!;
    const piece = glyph.text;
    if (piece === "" || roundedShift(fit.rises[i]) !== 0 || !text.startsWith(piece, at)) return false;
    const shift = roundedShift(fit.shifts[i]);
    if (shift > 0) return false;
    if (i > 0 && !glyph.blank && !glyphs[i - 1]!.blank && Math.round((shift - common) * 1000) !== 0) return false;
    at += piece.length;
  }
  return at === text.length;
}

/**
 * The widest room between two words of a right to left run, its blanks included, in thousandths of the
 * font size, that leaves the words in one line for readers that place glyphs by where they stand. Much
 * wider (poppler: about an em), they take the words for columns of their own and put those in left to
 * right order, so that the line reads backwards.
 */
const WIDEST_WORD_GAP = 800;

/**
 * Whether the words of a run stand close enough together to be read as one line: a run narrower than
 * its cells gives the room it has left to its blanks, and a short line of two words may have an em and
 * more between them.
 */
export function wordsCloseTogether(glyphs: readonly ShapedGlyph[], fit: FittedRun, unitsPerEm: number): boolean {
  let room = 0; // from the last glyph that is not a blank, over the blanks after it
  let afterWord = false;
  let inGap = false;
  for (let i = 0; i < glyphs.length; i++) {
    const glyph = glyphs[i]!;
    const before = -roundedShift(fit.shifts[i]);
    if (glyph.blank) {
      if (afterWord) {
        room += before + (glyph.width * 1000) / unitsPerEm;
        inGap = true;
      }
      continue;
    }
    if (inGap && ((room + before) * fit.scale) / 100 > WIDEST_WORD_GAP) return false;
    room = 0;
    inGap = false;
    afterWord = true;
  }
  return true;
}

