// Dual dialogue on a printed page: two speeches side by side, their cues on one baseline.
import { ELEMENT_COLUMNS } from "../layout/geometry";
import { joinWrappedLines } from "./pdfLineJoin";
import type { PdfLine, PdfLineSegment, PdfSpeechPart } from "./pdfImportTypes";
import { cueName, isAllCaps, isSceneHeadingStart, isTransitionShape } from "./screenplayPatterns";

const LONGEST_CUE = 60;
const INSIDE_INDENT = 18;

export interface PdfSpeech {
  cue: string;
  parts: PdfSpeechPart[];
}

export interface DualBlock {
  left: PdfSpeech;
  right: PdfSpeech;
  /** Index of the block's last line. */
  end: number;
}

export const looksLikeCue = (segment: PdfLineSegment) =>
  !segment.text.startsWith("(") &&
  segment.text.length <= LONGEST_CUE &&
  isAllCaps(cueName(segment.text) || segment.text) &&
  !isSceneHeadingStart(segment.text) &&
  !isTransitionShape(segment.text);

/** How far a row may start from the cue's own x and still be the cue's column. */
const SAME_COLUMN = 8;

/**
 * One half's speech from its pieces top to bottom. A cue too long for its half wraps onto capital rows
 * in its own column before the speech starts, which sits in columns to the left of it.
 */
function speechOf(pieces: readonly PdfLineSegment[], ownColumns: boolean): PdfSpeech {
  const [head, ...rest] = pieces;
  let cue = head.text;
  let first = 0;
  // Our own page prints only the cue (and its wrapped extension) in a half's cue column.
  const named = (text: string) => ownColumns || isAllCaps(cueName(text) || text);
  while (first < rest.length && Math.abs(rest[first].x - head.x) <= SAME_COLUMN && named(rest[first].text)) {
    cue = joinWrappedLines(cue, rest[first].text);
    first += 1;
  }
  const parts: PdfSpeechPart[] = [];
  for (const { text } of rest.slice(first)) {
    const last = parts.at(-1);
    const openParenthetical = last?.kind === "parenthetical" && !last.text.includes(")");
    if (last && (openParenthetical || (last.kind === "dialogue" && !text.startsWith("(")))) last.text = joinWrappedLines(last.text, text);
    else parts.push({ kind: text.startsWith("(") ? "parenthetical" : "dialogue", text });
  }
  return { cue, parts };
}

/**
 * The side-by-side pair that starts at `index`: a line of exactly two cues, one in each half of the page,
 * the left one indented from the margin, with speech directly below. The pair runs while the lines
 * follow one another on the page; each piece goes to the half of the page it starts in.
 */
export function dualBlockAt(
  lines: readonly PdfLine[],
  index: number,
  leftMargin: number,
  pageWidth: number,
  follows: (line: PdfLine, previous: PdfLine) => boolean,
  ownColumns = false,
): DualBlock | null {
  const header = lines[index];
  const middle = pageWidth / 2;
  if (header.segments.length !== 2) return null;
  const [leftCue, rightCue] = header.segments;
  // Our own page prints the two cues of a pair in their own columns, in any alphabet.
  const atOwn = (segment: PdfLineSegment, x: number) => Math.abs(segment.x - x) <= SAME_COLUMN && !segment.text.startsWith("(");
  const cues = ownColumns
    ? atOwn(leftCue, ELEMENT_COLUMNS.dual.left.character.x) && atOwn(rightCue, ELEMENT_COLUMNS.dual.right.character.x)
    : looksLikeCue(leftCue) && looksLikeCue(rightCue);
  if (!cues) return null;
  if (leftCue.x <= leftMargin + INSIDE_INDENT || leftCue.x >= middle || rightCue.x < middle) return null;
  const left = [leftCue];
  const right = [rightCue];
  let end = index;
  while (end + 1 < lines.length && follows(lines[end + 1], lines[end])) {
    end += 1;
    for (const segment of lines[end].segments) (segment.x < middle ? left : right).push(segment);
  }
  if (end === index) return null;
  return { left: speechOf(left, ownColumns), right: speechOf(right, ownColumns), end };
}
