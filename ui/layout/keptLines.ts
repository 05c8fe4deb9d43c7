import type { GivenGlyph } from "./embeddedGlyphs";
import type { LayoutStyle } from "./types";

/**
 * Lines cut into runs, shaped and fitted by one export, kept for the next. Exporting a script again (the
 * usual case: a few lines changed) finds most of its lines ready: it gives the codes of the last export
 * again first, in the same order, so that they print as they are; where a code cannot come out the same,
 * it gives their glyphs the codes of its own subsets. A line holds only while every character goes to
 * the same face as when it was cut.
 */

/** A line as an export printed it, and what a later export needs to print it again. */
export interface KeptLine<Piece extends KeptPrintedPiece = KeptPrintedPiece> {
  /** Its runs as printed, glyph codes those of the export that printed it. */
  pieces: Piece[];
  /** Each run's face: a style of the screenplay font, or a fallback face (kept for the run of the program). */
  faces: readonly (LayoutStyle | object)[];
  /** Each run's characters, where they are encoded anew (the screenplay font, a face not taken in glyph by glyph); else null. */
  shown: readonly (string | null)[];
  /** Each run's operators cut around its glyphs, once an export printed the line again; else null. */
  operators: readonly (GlyphOperators | null)[];
  cells: number;
  /** Characters no face has, in the order the line meets them. */
  missing: readonly string[];
}

/** A printed run as a kept line holds it (its face number is the printing export's own). */
export interface KeptPrintedPiece {
  /** How its glyphs are shown ("<...> Tj" or "[...] TJ"). */
  show: string;
  /** Points from the line's start. */
  offset: number;
  /** Horizontal scaling, in percent (100: none). */
  scale: number;
  /** The run's font size in points, where it is not the page's. */
  size?: number;
  /** How far the run is raised off the line's baseline, in points (lowered: negative). */
  rise?: number;
  /** Character spacing, in points (none: 0). */
  spacing?: number;
  /**
   * For a run of a fallback face: the characters its glyphs stand for (a PDF string), for readers that
   * take text out of the PDF, or "" where its glyphs, read one by one through the face's character map,
   * already say them.
   */
  actualText?: string;
}

/** For each code of a face's subset, the glyph and text it was given for; by face. */
export type CodeTables = ReadonlyMap<object, readonly (GivenGlyph | undefined)[]>;

/** The codes an export gave, for the next to give them again in the same order. */
export interface ExportCodes {
  /** Each style of the screenplay font: the code of each character it encoded (null: not told per character). */
  styles: ReadonlyMap<LayoutStyle, ReadonlyMap<string, string> | null>;
  /** The fallback faces, by their numbers in that export. */
  faces: readonly object[];
  /** The glyphs given for each code of the fallback faces. */
  tables: CodeTables;
}

/** A hex digit's value, -1 for another character. */
function hexDigit(c: number): number {
  if (c >= 48 && c <= 57) return c - 48;
  if (c >= 65 && c <= 70) return c - 55;
  if (c >= 97 && c <= 102) return c - 87;
  return -1;
}

/** The operators of a run cut around its glyph codes: each literal is followed by as many glyphs as its count. */
export interface GlyphOperators {
  literals: readonly string[];
  counts: readonly number[];
  /** The glyphs, in order, each with the text it stands for. */
  glyphs: readonly GivenGlyph[];
}

/**
 * Operators that show glyphs ("[-100 <00010002> 50 <0003>] TJ", "1.5 Ts" ...) cut around their glyph
 * codes (four hex digits each, in the hex strings), each code told by what it was given for. Null where a
 * code was not given for any glyph.
 */
export function glyphOperators(show: string, givenFor: readonly (GivenGlyph | undefined)[]): GlyphOperators | null {
  const literals: string[] = [];
  const counts: number[] = [];
  const glyphs: GivenGlyph[] = [];
  let start = 0;
  for (let open = show.indexOf("<"); open >= 0; open = show.indexOf("<", start)) {
    const close = show.indexOf(">", open);
    if (close < 0 || (close - open - 1) % 4 !== 0) return null;
    literals.push(show.slice(start, open + 1));
    counts.push((close - open - 1) / 4);
    for (let i = open + 1; i < close; i += 4) {
      let code = 0;
      for (let k = 0; k < 4; k++) {
        const digit = hexDigit(show.charCodeAt(i + k));
        if (digit < 0) return null;
        code = code * 16 + digit;
      }
      const glyph = givenFor[code];
      if (glyph === undefined) return null;
      glyphs.push(glyph);
    }
    start = close;
  }
  literals.push(show.slice(start));
  counts.push(0);
  return { literals, counts, glyphs };
}

/** The operators with each glyph's code put in, in order. */
export function operatorsWithCodes({ literals, counts, glyphs }: GlyphOperators, encode: (id: number, text: string) => string): string {
  // Joined once: the operators are kept with their line, and a string added to piece by piece would be
  // kept as a chain of all its pieces.
  const parts = operatorParts;
  parts.length = 0;
  let next = 0;
  for (let k = 0; k < literals.length; k++) {
    parts.push(literals[k]!);
    for (let c = counts[k]!; c > 0; c--, next++) {
      const glyph = glyphs[next]!;
      parts.push(encode(glyph.id, glyph.text));
    }
  }
  return parts.join("");
}

// The pieces of the operators being written, the list kept for the next call.
const operatorParts: string[] = [];

const NO_CODES: ExportCodes = { styles: new Map(), faces: [], tables: new Map() };

/** Lines of a style set left to right, or as lines of a right-to-left paragraph (the same text prints otherwise). */
export type LineKind = LayoutStyle | `${LayoutStyle} right to left`;

// Each kind's name made once: a key built per line would be a new string to hash at every look-up.
const RIGHT_TO_LEFT_KINDS: Record<LayoutStyle, LineKind> = {
  regular: "regular right to left",
  bold: "bold right to left",
  italic: "italic right to left",
  boldItalic: "boldItalic right to left",
};

/** The kind of a line of the style, `rtl` if it is one of a right-to-left paragraph. */
export const lineKind = (style: LayoutStyle, rtl: boolean): LineKind => (rtl ? RIGHT_TO_LEFT_KINDS[style] : style);

/** Lines by their kind (style and direction), then by their text. */
export type LinesByKind<Line> = ReadonlyMap<LineKind, ReadonlyMap<string, Line>>;

/** The lines of the last export that had lines to cut, the faces its characters went to, and its codes. */
export class KeptLines<Line> {
  private assignment = "";
  private lines: LinesByKind<Line> = new Map();
  private codes: ExportCodes = NO_CODES;
  private readonly numbers = new WeakMap<object, number>();
  private faceCount = 0;

  /** A number for a face for as long as the face is kept: faces are told apart by it in an assignment. */
  numberOf(face: object): number {
    let n = this.numbers.get(face);
    if (n === undefined) this.numbers.set(face, (n = this.faceCount++));
    return n;
  }

  /** The lines kept under the same assignment of characters to faces, and their codes; none under another. */
  linesFor(assignment: string): { lines: LinesByKind<Line>; codes: ExportCodes } {
    return assignment === this.assignment ? { lines: this.lines, codes: this.codes } : { lines: new Map(), codes: NO_CODES };
  }

  /** Keeps an export's lines and codes in place of the last ones; an export that cut no line leaves those. */
  keep(assignment: string, lines: LinesByKind<Line>, codes: ExportCodes): void {
    if (lines.size === 0) return;
    this.assignment = assignment;
    this.lines = lines;
    this.codes = codes;
  }
}
