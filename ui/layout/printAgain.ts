import { exportMemory } from "./exportMemory";
import { FACE_ORDER, type ExportFaces } from "./exportFaces";
import type { FallbackFaces } from "./fallbackFaces";
import { subsetCode } from "./embeddedGlyphs";
import { glyphOperators, operatorsWithCodes, type CodeTables, type ExportCodes, type GlyphOperators } from "./keptLines";
import type { PrintedPiece } from "./pageContent";
import type { GlyphCoverage } from "./printableText";
import type { PrintedAgain } from "./printLine";
import type { ScreenplayFonts } from "./screenplayFonts";
import { fileKey } from "./shaping";
import type { LayoutStyle } from "./types";

/**
 * Lines the last export printed, printed again by this one (see KeptLines): as they are where this export
 * gives that one's codes again, else with this export's codes.
 */

/**
 * Which face prints each character of an export: the screenplay font's styles (by their files), and for
 * each character they lack, its fallback face (by its number among the faces kept), or none.
 */
export function faceAssignment(fonts: ScreenplayFonts, wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>, fallback: FallbackFaces): string {
  const keptLines = exportMemory.keptLines;
  let key = FACE_ORDER.map((style) => fileKey(fonts[style])).join(" ");
  for (const style of FACE_ORDER) {
    const set = wanted.get(style);
    if (!set) continue;
    key += `\n${style}`;
    for (const cp of [...set].sort((a, b) => a - b)) {
      const n = fallback.faceOf(cp, style);
      key += ` ${cp}:${n === undefined ? "" : keptLines.numberOf(fallback.faces[n]!.face)}`;
    }
  }
  return key;
}

/**
 * Gives the codes of the last export again, in its order, before anything else is encoded: the subsets
 * then give every glyph it had the same code, and a line kept from it prints as it is. The styles whose
 * lines print as they are: every code came out the same (the fallback faces in the same order, each of
 * their glyphs and each character of the style told by its code); none where the fallback faces' did not.
 */
export function codesGivenAgain({ styles, faces: faceOrder, tables }: ExportCodes, faces: ExportFaces, fallback: FallbackFaces): ReadonlySet<LayoutStyle> {
  const glyphCodes = faces.glyphCodes;
  const same = new Set<LayoutStyle>();
  if (faceOrder.length !== fallback.faces.length || faceOrder.some((face, n) => face !== fallback.faces[n]!.face)) return same;
  for (let n = 0; n < faceOrder.length; n++) {
    const table = tables.get(faceOrder[n]!);
    const encode = glyphCodes[n];
    if (table === undefined || !encode) return same;
    for (let code = 1; code < table.length; code++) {
      const glyph = table[code];
      if (glyph === undefined || encode(glyph.id, glyph.text) !== subsetCode(code)) return same;
    }
  }
  // A style whose text is not encoded character by character (its face joins or substitutes letters)
  // cannot be given its codes again: its lines get this export's. The characters of one that is are
  // given in the order they were first encoded (the map's), which is the order their codes were made in.
  nextStyle: for (const style of FACE_ORDER) {
    const before = styles.get(style);
    if (before === undefined || before === null || faces.styles[style].codes === null) continue;
    for (const [ch, code] of before) {
      if (faces.styles[style].encode(ch) !== `<${code}>`) continue nextStyle;
    }
    same.add(style);
  }
  return same;
}

/** What printing a kept line again needs. */
export interface AgainContext {
  /** The styles whose lines print as they are (`codesGivenAgain`). */
  sameCodes: ReadonlySet<LayoutStyle>;
  faces: ExportFaces;
  /** The number of each fallback face in this export. */
  numberOfFace: ReadonlyMap<object, number>;
  coverage: GlyphCoverage;
}

/**
 * A line kept from the last export: as it is where this export gave that one's codes again, else
 * printed again with this export's codes (its glyphs, known by the codes that export gave them, put
 * into this export's subsets in the order shown). Null where a code cannot be told.
 */
export function printedAgain(line: PrintedAgain, style: LayoutStyle, tables: CodeTables, { sameCodes, faces, numberOfFace, coverage }: AgainContext): PrintedAgain | null {
  if (sameCodes.has(style)) {
    for (const ch of line.missing) coverage.missing.add(ch);
    return line;
  }
  const pieces: PrintedPiece[] = [];
  const operators: (GlyphOperators | null)[] = [];
  for (let i = 0; i < line.pieces.length; i++) {
    const { show, offset, scale, size, rise, spacing, actualText } = line.pieces[i]!;
    const face = line.faces[i]!;
    const shown = line.shown[i] ?? null;
    let glyphs = line.operators[i] ?? null;
    if (typeof face === "string") {
      const own = face as LayoutStyle;
      pieces.push({ face: own, show: `${faces.styles[own].encode(shown!)} Tj`, offset, scale, size, rise, spacing, actualText });
      operators.push(null);
      continue;
    }
    const n = numberOfFace.get(face);
    if (n === undefined) return null;
    const encode = faces.glyphCodes[n];
    if (shown !== null) pieces.push({ face: n, show: `${faces.fontOf(n).encodeText(shown).toString()} Tj`, offset, scale, size, rise, spacing, actualText });
    else {
      const givenFor = tables.get(face);
      if (glyphs === null && givenFor) glyphs = glyphOperators(show, givenFor);
      if (!encode || glyphs === null) return null;
      pieces.push({ face: n, show: operatorsWithCodes(glyphs, encode), offset, scale, size, rise, spacing, actualText });
    }
    operators.push(glyphs);
  }
  for (const ch of line.missing) coverage.missing.add(ch);
  return { pieces, faces: line.faces, shown: line.shown, operators, cells: line.cells, missing: line.missing };
}
