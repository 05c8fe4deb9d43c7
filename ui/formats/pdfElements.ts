// Printed lines classified by their column and capitals, and joined back into screenplay elements.
import { columnCount } from "../layout/columns";
import { ELEMENT_COLUMNS } from "../layout/geometry";
import { dualBlockAt, looksLikeCue } from "./pdfDualDialogue";
import { isRightAligned, reachesRightEdge } from "./pdfGeometry";
import { brokeAfterHyphen, joinWrappedLines } from "./pdfLineJoin";
import type { PdfElement, PdfElementCounts, PdfGeometry, PdfLine, PdfPage } from "./pdfImportTypes";
import {
  cueName, hasContinuedSuffix, isAllCaps, isMoreLine, isSceneHeadingStart, isTransitionEnd, isTransitionStart,
} from "./screenplayPatterns";

const AT_COLUMN = 8;
const HEADING_TO_MARGIN = 12;
const INSIDE_INDENT = 18;
const CENTRE_TOLERANCE = 24;
/** A cue is never longer than this; a longer capital line is action. */
export const LONGEST_CUE = 60;
const SIDE_BY_SIDE_MARGIN = 9;
/** The most rows a wrapped cue or transition is read over, so a long run of capital rows costs linear time. */
const MOST_WRAPPED_ROWS = 6;

type LineKind =
  | "more" | "scene_heading" | "transition" | "parenthetical" | "character" | "dialogue" | "lyrics" | "action" | "centered" | "unknown";

const atColumn = (x: number, column: number | null) => column !== null && Math.abs(x - column) <= AT_COLUMN;

interface LineContext {
  inDialogue: boolean;
  blankBefore: boolean;
  next: PdfLine | undefined;
}

function classify(line: PdfLine, g: PdfGeometry, pageWidth: number, { inDialogue, blankBefore, next }: LineContext): LineKind {
  const { text, x } = line;
  if (isMoreLine(text)) return "more";
  if (isSceneHeadingStart(text) && Math.abs(x - g.leftMargin) <= HEADING_TO_MARGIN) return "scene_heading";
  // Our own page right-aligns nothing but transitions, in any alphabet (a cue of its column's full width
  // ends at the same edge, with its speech directly below).
  const ownTransition =
    g.ownColumns === true && isRightAligned(line, g) && !(atColumn(x, g.characterIndent) && next !== undefined && isDirectlyBelow(next, line, g));
  if (ownTransition || (isAllCaps(text) && (isRightAligned(line, g) || (isTransitionStart(text) && isTransitionEnd(text))))) return "transition";
  // Our own page prints a parenthetical in its own column: a line of the speech column that begins with a
  // bracket is speech (a number in brackets the wrap left alone on its row).
  const speechColumn = g.ownColumns === true && atColumn(x, g.dialogueIndent);
  if (text.startsWith("(") && !speechColumn && (atColumn(x, g.parentheticalIndent) || (inDialogue && x > g.leftMargin + INSIDE_INDENT))) {
    return "parenthetical";
  }
  if (atColumn(x, g.characterIndent)) {
    const name = cueName(text) || text;
    const speechBelow =
      next !== undefined &&
      next.page === line.page &&
      (atColumn(next.x, g.dialogueIndent) || atColumn(next.x, g.parentheticalIndent) || next.text.startsWith("("));
    // On our own page only a cue stands in the cue column with speech directly below, in any alphabet.
    const named = g.ownColumns ? !text.startsWith("(") && next !== undefined && isDirectlyBelow(next, line, g) : isAllCaps(name);
    if (named && text.length <= LONGEST_CUE && speechBelow) return "character";
  }
  // Sung lines print in the speech column in the italic face, within a speech or on their own.
  if (atColumn(x, g.dialogueIndent) && line.slanted) return "lyrics";
  if (atColumn(x, g.dialogueIndent)) return inDialogue ? "dialogue" : "unknown";
  if (atColumn(x, g.leftMargin)) return "action";
  const middle = (line.x + line.right) / 2;
  if ((!inDialogue || blankBefore) && x > g.leftMargin + INSIDE_INDENT && Math.abs(middle - pageWidth / 2) <= CENTRE_TOLERANCE) {
    return "centered";
  }
  return "unknown";
}

type Below = (line: PdfLine, previous: PdfLine | undefined) => boolean;

function isDirectlyBelow(line: PdfLine, previous: PdfLine | undefined, g: PdfGeometry): boolean {
  return previous !== undefined && previous.page === line.page && line.gapAbove !== null && Math.round(line.gapAbove / g.lineHeight) - 1 < 1;
}

/**
 * Whether a line directly below a heading of our own page is the heading's wrapped rest: the page wraps
 * a heading only where its next word would not fit on the row above.
 */
function wrapsOnto(above: string, below: string): boolean {
  const firstWord = below.split(" ", 1)[0]!;
  return columnCount(above) + 1 + columnCount(firstWord) > ELEMENT_COLUMNS.sceneHeading.width ||
    // A line without blanks (East Asian text) breaks between any two characters.
    columnCount(above) + columnCount(Array.from(below)[0] ?? "") > ELEMENT_COLUMNS.sceneHeading.width;
}

interface WrappedRows {
  text: string;
  /** Index of the last row. */
  end: number;
}

const isSpeechLine = (line: PdfLine, g: PdfGeometry) =>
  !atColumn(line.x, g.characterIndent) &&
  (atColumn(line.x, g.dialogueIndent) || atColumn(line.x, g.parentheticalIndent) || line.text.startsWith("("));

/**
 * A cue the page wrapped in its column: capital rows one below the other in the cue column (the last may
 * hold only the extension), with the speech directly below. A full row reaches the right edge, so it
 * would otherwise pass for a transition; a one-row cue is taken here only then.
 */
function wrappedCueAt(lines: readonly PdfLine[], index: number, g: PdfGeometry, below: Below): WrappedRows | null {
  const first = lines[index];
  const isCueRow = (line: PdfLine) =>
    atColumn(line.x, g.characterIndent) && line.text.length <= LONGEST_CUE && !isMoreLine(line.text) &&
    // Our own page prints only cues (and a wrapped cue's extension) in the cue column.
    (g.ownColumns || isAllCaps(cueName(line.text) || line.text));
  if (g.dialogueIndent === null || first.text.startsWith("(") || !isCueRow(first)) return null;
  let end = index;
  let text = first.text;
  while (end - index + 1 < MOST_WRAPPED_ROWS && end + 1 < lines.length && below(lines[end + 1], lines[end]) && isCueRow(lines[end + 1])) {
    end += 1;
    text = joinWrappedLines(text, lines[end].text);
  }
  const speech = lines[end + 1];
  if (speech === undefined || !below(speech, lines[end]) || !isSpeechLine(speech, g)) return null;
  if (end === index && !isRightAligned(first, g)) return null;
  return { text, end };
}

/**
 * A transition the page wrapped: capital rows one below the other, each ending at the right edge, the
 * last of them indented from the margin (a wrapped action paragraph's last row starts at the margin). Our
 * own page right-aligns nothing else, so there the rows need no capitals (an alphabet may have none).
 */
function wrappedTransitionAt(lines: readonly PdfLine[], index: number, g: PdfGeometry, below: Below): WrappedRows | null {
  const isRow = (line: PdfLine) =>
    (g.ownColumns === true || isAllCaps(line.text)) && reachesRightEdge(line, g) && line.x >= g.leftMargin - HEADING_TO_MARGIN &&
    line.segments.length < 2;
  const first = lines[index];
  if (!isRow(first) || isSceneHeadingStart(first.text)) return null;
  let end = index;
  let text = first.text;
  while (end - index + 1 < MOST_WRAPPED_ROWS && end + 1 < lines.length && below(lines[end + 1], lines[end]) && isRow(lines[end + 1])) {
    end += 1;
    text = joinWrappedLines(text, lines[end].text);
  }
  if (end === index || !isRightAligned(lines[end], g)) return null;
  return { text, end };
}

export interface BuiltElements {
  elements: PdfElement[];
  counts: PdfElementCounts;
  unclassifiedLines: number;
  sideBySideLines: number;
  droppedMoreLines: number;
}

/** Opening parentheses minus closing ones. */
function parenthesisBalance(text: string): number {
  let balance = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x28) balance += 1;
    else if (c === 0x29) balance -= 1;
  }
  return balance;
}

export function buildElements(lines: readonly PdfLine[], pages: readonly PdfPage[], g: PdfGeometry): BuiltElements {
  const widths = new Map(pages.map((p) => [p.number, p.width]));
  const elements: PdfElement[] = [];
  const counts: PdfElementCounts = {
    scene_heading: 0, action: 0, character: 0, dialogue: 0, parenthetical: 0, transition: 0, centered: 0,
  };
  let unclassifiedLines = 0;
  let sideBySideLines = 0;
  let droppedMoreLines = 0;
  let lastCue = "";
  let afterMore = false;
  // Kept as lines join the last parenthetical, so a long one is not counted again at every line.
  let openParentheses = 0;

  const directlyBelow = (line: PdfLine, previous: PdfLine | undefined) => isDirectlyBelow(line, previous, g);
  let skipTo = -1;
  lines.forEach((line, index) => {
    if (index <= skipTo) return;
    const previous = index > 0 ? lines[index - 1] : undefined;
    const newPage = previous === undefined || previous.page !== line.page;
    const blankBefore = !directlyBelow(line, previous);
    const follows = !blankBefore;
    const current = elements.at(-1);
    const unit = current?.kind === "dialogue_unit" ? current : null;
    const pageWidth = widths.get(line.page) ?? 612;
    const dual = line.segments.length === 2 ? dualBlockAt(lines, index, g.leftMargin, pageWidth, directlyBelow, g.ownColumns) : null;
    if (dual) {
      skipTo = dual.end;
      afterMore = false;
      elements.push(
        { kind: "dialogue_unit", cue: dual.left.cue, parts: dual.left.parts },
        { kind: "dialogue_unit", cue: dual.right.cue, parts: dual.right.parts, dualRight: true },
      );
      counts.character += 2;
      for (const part of [...dual.left.parts, ...dual.right.parts]) if (part.kind !== "lyrics") counts[part.kind] += 1;
      lastCue = cueName(dual.right.cue);
      return;
    }
    // A scene heading too long for one line goes on, in capitals, on the line directly below it.
    if (
      current?.kind === "scene_heading" && follows && Math.abs(line.x - g.leftMargin) <= HEADING_TO_MARGIN &&
      line.text === line.text.toUpperCase() && !isSceneHeadingStart(line.text) && !isMoreLine(line.text) &&
      (!g.ownColumns || wrapsOnto(previous!.text, line.text))
    ) {
      current.text = joinWrappedLines(current.text, line.text);
      return;
    }
    const wrappedCue = wrappedCueAt(lines, index, g, directlyBelow);
    const wrappedTransition = wrappedCue ? null : wrappedTransitionAt(lines, index, g, directlyBelow);
    const wrapped = wrappedCue ?? wrappedTransition;
    if (wrapped) skipTo = wrapped.end;
    const text = wrapped?.text ?? line.text;
    const kind: LineKind = wrappedCue
      ? "character"
      : wrappedTransition
        ? "transition"
        : classify(line, g, pageWidth, { inDialogue: unit !== null, blankBefore, next: lines[index + 1] });
    // Two cues on one baseline that could not be taken apart as a pair still tell the writer to check.
    if (line.segments.length >= 2 && line.segments.every(looksLikeCue) && kind !== "scene_heading" && kind !== "transition") {
      sideBySideLines += 1;
    }
    const wasAfterMore = afterMore;
    afterMore = kind === "more";
    if (kind === "more") {
      droppedMoreLines += 1;
      return;
    }
    // The speech goes on after the page turn only when the page says so ((MORE) below it, or the cue
    // marked as continued): a new speech by the same speaker at the top of a page is its own speech.
    if (
      kind === "character" && unit !== null && (wasAfterMore || hasContinuedSuffix(text)) &&
      cueName(text) === lastCue
    ) {
      return;
    }
    const lastPart = unit?.parts.at(-1);
    if (unit && lastPart?.kind === "parenthetical" && follows && openParentheses > 0) {
      lastPart.text = joinWrappedLines(lastPart.text, line.text);
      openParentheses += parenthesisBalance(line.text);
      return;
    }
    switch (kind) {
      case "character":
        elements.push({ kind: "dialogue_unit", cue: text, parts: [] });
        counts.character += 1;
        lastCue = cueName(text);
        return;
      case "parenthetical":
        counts.parenthetical += 1;
        if (unit) {
          unit.parts.push({ kind: "parenthetical", text: line.text });
          openParentheses = parenthesisBalance(line.text);
        } else {
          elements.push({ kind: "action", text: line.text });
          counts.action += 1;
        }
        return;
      case "dialogue":
        if (unit && lastPart?.kind === "dialogue" && (follows || newPage)) lastPart.text = joinWrappedLines(lastPart.text, line.text);
        else {
          unit?.parts.push({ kind: "dialogue", text: line.text });
          counts.dialogue += 1;
        }
        return;
      case "lyrics": {
        // Each printed line is a sung line of its own, but for a word the wrap broke after its hyphen.
        const sung = (before: { text: string }) => {
          const last = before.text.slice(before.text.lastIndexOf("\n") + 1);
          before.text += brokeAfterHyphen(last, line.text) ? line.text : `\n${line.text}`;
        };
        if (unit && follows) {
          if (lastPart?.kind === "lyrics") sung(lastPart);
          else unit.parts.push({ kind: "lyrics", text: line.text });
        } else if (current?.kind === "lyrics" && follows) sung(current);
        else elements.push({ kind: "lyrics", text: line.text });
        return;
      }
      case "scene_heading":
      case "transition":
      case "centered":
        elements.push({ kind, text });
        counts[kind] += 1;
        return;
      default: {
        if (kind === "unknown") {
          unclassifiedLines += 1;
          if (
            line.segments.length < 2 && isAllCaps(line.text) && g.dialogueIndent !== null && g.characterIndent !== null &&
            line.x > g.dialogueIndent + SIDE_BY_SIDE_MARGIN && line.x < g.characterIndent - SIDE_BY_SIDE_MARGIN
          ) {
            sideBySideLines += 1;
          }
        }
        if (current?.kind === "action" && follows) current.text = joinWrappedLines(current.text, line.text);
        else {
          elements.push({ kind: "action", text: line.text });
          counts.action += 1;
        }
      }
    }
  });
  return { elements, counts, unclassifiedLines, sideBySideLines, droppedMoreLines };
}
