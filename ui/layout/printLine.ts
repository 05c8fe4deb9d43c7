import { PAGE_GEOMETRY } from "./geometry";
import type { ExportFaces } from "./exportFaces";
import { shownRightToLeft, silentWidths } from "./embeddedGlyphs";
import type { FallbackFaces } from "./fallbackFaces";
import type { GlyphOperators, KeptLine } from "./keptLines";
import type { PrintedPiece } from "./pageContent";
import { utf16Hex } from "./pdfNumbers";
import { CELL_WIDTH, fitShapedRun, setLine, sizedToLine, type FittedRun, type RunSize } from "./placeRun";
import type { GlyphCoverage } from "./printableText";
import { printedRuns, shownText } from "./printedRuns";
import { commonShift, readsAsText, shownGlyphs, spacingOf, wordsCloseTogether } from "./shownGlyphs";
import type { LayoutStyle } from "./types";

/**
 * A line's way to the page, for a line the screenplay font cannot print alone: cut into runs of one face
 * and one direction (printedRuns), each run of another face shaped in it (shaping), placed (placeRun),
 * and its glyphs encoded into codes of the face's subset and written as content operators (shownGlyphs);
 * the runs then set one after the other from the line's start (setLine).
 */

/** A printed line as an export printed it, kept for the next to print again. */
export type PrintedAgain = KeptLine<PrintedPiece>;

/** What printing a line of an export needs: its faces, and where unprintable characters are told. */
export interface LineContext {
  coverage: GlyphCoverage;
  fallback: FallbackFaces;
  faces: ExportFaces;
}

/** How a run the shaper gave no glyphs for is drawn: unscaled, from its start. */
const UNFITTED: FittedRun = { scale: 100, offset: 0, shifts: [], rises: [], width: 0 };

// A line cut anew has no operators cut around its glyphs yet, and most have no character that no face
// has: one empty list stands for either in every such line, of which an export keeps thousands.
export const NO_OPERATORS: readonly (GlyphOperators | null)[] = [];
const NO_MISSING: readonly string[] = [];

/**
 * A line cut into runs, each shaped in its face, sized so that its ink stays inside the line, its glyphs
 * put into the face's subset, and the runs set one after the other from the line's start: as this export
 * prints it, kept for the next. `rtl`: the line is one of a paragraph that reads right to left.
 */
export function printLine(text: string, style: LayoutStyle, { coverage, fallback, faces }: LineContext, rtl = false): PrintedAgain {
  const { fontSize } = PAGE_GEOMETRY;
  const missing: string[] = [];
  // Cut: runs of one face and one direction, in visual order.
  const runs = printedRuns(
    text,
    (cp) => {
      if (coverage.has(cp, style)) return "screenplay";
      const face = fallback.faceOf(cp, style);
      if (face !== undefined) return face;
      missing.push(String.fromCodePoint(cp));
      return "missing";
    },
    rtl,
  );
  for (const ch of missing) coverage.missing.add(ch);
  // A piece per run, the lists made at their length: kept with the line, a list grown one by one holds
  // room for a dozen more.
  const pieces = new Array<PrintedPiece>(runs.length);
  const pieceFaces = new Array<LayoutStyle | object>(runs.length);
  const shownTexts = new Array<string | null>(runs.length);
  const widths = new Array<{ width: number }>(runs.length);
  let cells = 0;
  for (let r = 0; r < runs.length; r++) {
    const run = runs[r]!;
    cells = run.cell + run.cells;
    if (run.source === "screenplay" || run.source === "missing") {
      // The screenplay font's advance is its cell: its runs take their cells.
      const shown = run.source === "missing" ? "?" : shownText(run);
      pieces[r] = { face: style, show: faces.shownInStyle(shown, style), offset: 0, scale: 100, spacing: 0 };
      pieceFaces[r] = style;
      shownTexts[r] = shown;
      widths[r] = { width: run.cells * CELL_WIDTH };
      continue;
    }
    // Shape: the run in its face (right to left ones too are given in logical order).
    const shaped = fallback.shape(run.source, run.text, run.rtl);
    const shown = shownText(run);
    const encode = faces.glyphCodes[run.source];
    let show: string;
    let fit: FittedRun = UNFITTED;
    let common = 0;
    let sized: RunSize = { size: fontSize, rise: 0 };
    // Placed with the widths the subset gives them.
    const glyphs = silentWidths(shaped.glyphs);
    const byGlyph = !!encode && glyphs.length > 0;
    if (byGlyph) {
      // Place: the run's ink (its glyphs where the shaper put them) kept inside the line's band, made
      // smaller only where it is taller than the band.
      const [top, bottom] = shaped.ink;
      sized = sizedToLine(top, bottom, fontSize);
      fit = fitShapedRun(glyphs, shaped.unitsPerEm, sized.size, run.cells, sized.size === fontSize);
      // Encode: each glyph into the face's subset, under the characters it stands for.
      const codes = new Array<string>(glyphs.length);
      for (let i = 0; i < glyphs.length; i++) {
        const g = glyphs[i]!;
        codes[i] = encode(g.id, run.rtl ? shownRightToLeft(g.text) : g.text);
      }
      common = commonShift(fit, codes.length);
      show = shownGlyphs(codes, fit, common);
    } else {
      show = `${faces.fontOf(run.source).encodeText(shown).toString()} Tj`;
    }
    // Shaped glyphs may be joined, reordered or moved back over their letter: the run says which
    // characters it shows (right to left ones in the order shown, as readers expect of placed text), so
    // that text taken out of the PDF reads as written. Where the glyphs of a left to right run say it
    // themselves, the run's text is left to them: on most pages that text is a third of the content.
    // Right to left runs of several words keep theirs: readers place right to left words by where they
    // stand, and join short ones a blank apart or put words far apart in the wrong order.
    const readable =
      !!encode && (!run.rtl || (!run.text.includes(" ") && wordsCloseTogether(glyphs, fit, shaped.unitsPerEm))) && readsAsText(glyphs, fit, shown, common);
    const actualText = readable ? "" : utf16Hex(shown);
    // Every property in the one literal: one added later takes a store of its own beside the piece.
    const piece: PrintedPiece = {
      face: run.source,
      show,
      offset: fit.offset,
      scale: fit.scale,
      spacing: spacingOf(common, sized.size),
      actualText,
      size: sized.size !== fontSize ? sized.size : undefined,
      rise: sized.rise !== 0 ? sized.rise : undefined,
    };
    pieces[r] = piece;
    pieceFaces[r] = fallback.faces[run.source]!.face;
    shownTexts[r] = byGlyph ? null : shown;
    widths[r] = { width: byGlyph ? fit.width : run.cells * CELL_WIDTH };
  }
  // Set: the runs one after the other from the line's start, the line narrowed only where wider than its cells.
  const { starts, squeeze } = setLine(widths, cells);
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i]!;
    piece.offset = Math.round((starts[i]! + piece.offset * squeeze) * 1000) / 1000;
    if (squeeze !== 1) piece.scale = Math.floor(piece.scale * squeeze * 1000) / 1000;
  }
  return { pieces, faces: pieceFaces, shown: shownTexts, operators: NO_OPERATORS, cells, missing: missing.length > 0 ? missing : NO_MISSING };
}
