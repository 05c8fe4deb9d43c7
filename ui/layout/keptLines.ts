import type { LayoutStyle } from "./types";

/**
 * Lines cut into runs, shaped and fitted by one export, kept for the next. Exporting a script again (the
 * usual case: a few lines changed) finds most of its lines ready, and only gives their glyphs the codes
 * of its own subsets. A line holds only while every character goes to the same face as when it was cut.
 */

/** A run of a kept line: how it is shown, before its glyphs have the codes of an export's subsets. */
export interface KeptPiece {
  /** A style of the screenplay font, or a fallback face (the parsed face, kept for the run of the program). */
  face: LayoutStyle | object;
  /** The characters shown in the screenplay font, or in a face whose glyphs are not taken in one by one. */
  shown: string | null;
  /** The glyphs shown: each one's number in the face, and the characters it stands for. */
  ids: readonly number[] | null;
  texts: readonly string[] | null;
  /** The operators that show the glyphs, cut around their codes: each literal is followed by as many codes as its count. */
  literals: readonly string[] | null;
  counts: readonly number[] | null;
  offset: number;
  scale: number;
  spacing: number;
  actualText: string | undefined;
}

/** A kept run, every field given (runs of one shape make the lines of a script cheaper to go through). */
export const keptPiece = (
  face: LayoutStyle | object,
  shown: string | null,
  ids: readonly number[] | null,
  texts: readonly string[] | null,
  literals: readonly string[] | null,
  counts: readonly number[] | null,
  offset: number,
  scale: number,
  spacing: number,
  actualText: string | undefined,
): KeptPiece => ({ face, shown, ids, texts, literals, counts, offset, scale, spacing, actualText });

export interface KeptLine {
  pieces: readonly KeptPiece[];
  cells: number;
  /** Characters no face has, in the order the line meets them. */
  missing: readonly string[];
}

/** Stands for a glyph's code in operators written before an export gives the glyph one. */
const CODE_TO_COME = "\u0000";
const codeLists: string[][] = [];

/** As many codes to come as a run has glyphs (one list per count, never changed). */
export function codesToCome(count: number): readonly string[] {
  return (codeLists[count] ??= new Array<string>(count).fill(CODE_TO_COME));
}

/** Operators written with `CODE_TO_COME` for each code, cut into the literals between the codes. */
export function operatorsAroundCodes(show: string): { literals: string[]; counts: number[] } {
  const literals: string[] = [];
  const counts: number[] = [];
  let start = 0;
  for (let i = 0; i < show.length; ) {
    if (show.charCodeAt(i) !== 0) {
      i++;
      continue;
    }
    let end = i;
    while (end < show.length && show.charCodeAt(end) === 0) end++;
    literals.push(show.slice(start, i));
    counts.push(end - i);
    start = i = end;
  }
  literals.push(show.slice(start));
  counts.push(0);
  return { literals, counts };
}

/** The operators with the codes of the glyphs put in, in order. */
export function operatorsWithCodes(
  literals: readonly string[],
  counts: readonly number[],
  ids: readonly number[],
  texts: readonly string[],
  code: (id: number, text: string) => string,
): string {
  let out = "";
  let next = 0;
  for (let k = 0; k < literals.length; k++) {
    out += literals[k];
    for (let c = counts[k]!; c > 0; c--, next++) out += code(ids[next]!, texts[next]!);
  }
  return out;
}

const EMPTY: ReadonlyMap<string, KeptLine> = new Map();

/** The lines of the last export that had lines to cut, and the faces its characters went to. */
export class KeptLines {
  private assignment = "";
  private lines: ReadonlyMap<string, KeptLine> = EMPTY;
  private readonly numbers = new WeakMap<object, number>();
  private faceCount = 0;

  /** A number for a face for as long as the face is kept: faces are told apart by it in an assignment. */
  numberOf(face: object): number {
    let n = this.numbers.get(face);
    if (n === undefined) this.numbers.set(face, (n = this.faceCount++));
    return n;
  }

  /** The lines kept under the same assignment of characters to faces; none under another. */
  linesFor(assignment: string): ReadonlyMap<string, KeptLine> {
    return assignment === this.assignment ? this.lines : EMPTY;
  }

  /** Keeps an export's lines in place of the last ones; an export that cut no line leaves those. */
  keep(assignment: string, lines: ReadonlyMap<string, KeptLine>): void {
    if (lines.size === 0) return;
    this.assignment = assignment;
    this.lines = lines;
  }
}

export const keptLines = new KeptLines();
