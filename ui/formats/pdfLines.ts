// Printed lines rebuilt from a PDF's text runs, and the page furniture among them marked.
import { PAGE_GEOMETRY } from "../layout/geometry";
import { directionBalance, ownDirection, typedOrder } from "./pdfBidi";
import type { PdfLine, PdfLineSegment, PdfPage, PdfTextRun } from "./pdfImportTypes";
import {
  isContinuedLine, isNumberLine, isSceneHeadingStart, isShortCaps, isTransitionShape,
} from "./screenplayPatterns";
import { directlyBelow, wrapsFrom, type PlacedLine } from "./pdfWrappedLine";

export const SAME_LINE_DISTANCE = 2.5;
// Our own page may set a run of another face a little off its line's baseline (a smaller face set so its
// ink stays inside the line), never as far as half a line.
const OWN_SAME_LINE_DISTANCE = 4.5;
export const CLUSTER_DISTANCE = 4;
export const DEFAULT_CHARACTER_WIDTH = 7.2;
export const DEFAULT_LINE_HEIGHT = 12;
const GAP_TO_BLANKS = 0.55;
// Pieces of one baseline further apart than this many characters are kept as separate segments.
const SEGMENT_GAP = 4;
const MOST_BLANKS = 8;
const HEADER_BAND = 66;
const FOOTER_BAND = 54;
const MARGIN_MARK_LEFT = 0.165;
const MARGIN_MARK_RIGHT = 0.84;
const LEFT_OF_COLUMN = 6;
const RIGHT_OF_COLUMN = 400;
const DEFAULT_TEXT_COLUMN = 108;

const isBlank = (text: string) => text.trim() === "";
// Looks at the last character only: a pattern anchored at the end is tried from every position.
const endsInSpace = (text: string) => /\s/.test(text.slice(-1));

/** Median width of one character over runs of four or more characters. */
export function characterWidth(pages: readonly PdfPage[]): number {
  const widths: number[] = [];
  for (const page of pages) {
    for (const run of page.runs) {
      if (run.text.length >= 4 && run.width > 0) widths.push(run.width / run.text.length);
    }
  }
  if (widths.length === 0) return DEFAULT_CHARACTER_WIDTH;
  widths.sort((a, b) => a - b);
  return widths[Math.floor(widths.length / 2)];
}

export interface PageLines {
  lines: PdfLine[];
  droppedMarks: number;
}

/** A short capital run beside the text (a revision star, a scene number), dropped as a margin mark. */
export function isMarginMark(run: Pick<PdfTextRun, "x" | "width" | "text">, pageWidth: number): boolean {
  const text = run.text.trim();
  const inMargin = run.x > pageWidth * MARGIN_MARK_RIGHT || run.x + run.width < pageWidth * MARGIN_MARK_LEFT;
  return inMargin && isShortCaps(text) && !isTransitionShape(text);
}

/**
 * A line's slant. A line of our own in the italic face may hold runs of a fallback face that has no
 * italic (the writer's computer had none): its runs in the document's own faces tell.
 */
function isSlantedLine(runs: readonly PdfTextRun[]): boolean {
  if (runs.every((run) => run.slanted === true)) return true;
  return runs.some((run) => run.slanted === true) && runs.every((run) => run.slanted === true || run.stated === true);
}

/** On a page of our own, a mark stands beside the text block (scene numbers); a run within it is text. */
const isOwnMarginMark = (run: Pick<PdfTextRun, "x" | "width" | "text">) =>
  (run.x + run.width <= PAGE_GEOMETRY.leftMargin + 0.5 || run.x >= PAGE_GEOMETRY.rightEdge - 0.5) && isShortCaps(run.text.trim());

/**
 * Joins the runs of one page into lines, top to bottom; margin marks (revision stars, numbers) go. A
 * line of our own page is put back in typed order; `ambiguousRtl` tells the direction of a line whose
 * shown order fits both (the direction most of the document reads in).
 */
export function pageLines(page: PdfPage, charWidth: number, ambiguousRtl = false): PageLines {
  let droppedMarks = 0;
  const runs = page.runs.filter((run) => {
    if (isBlank(run.text)) return false;
    if (page.own ? isOwnMarginMark(run) : isMarginMark(run, page.width)) {
      droppedMarks += 1;
      return false;
    }
    return true;
  });
  runs.sort((a, b) => b.y - a.y || a.x - b.x);
  const groups: (typeof runs)[] = [];
  for (const run of runs) {
    const current = groups.at(-1);
    if (current && Math.abs(run.y - current[0].y) <= (page.own ? OWN_SAME_LINE_DISTANCE : SAME_LINE_DISTANCE)) current.push(run);
    else groups.push([run]);
  }
  const lines: PdfLine[] = [];
  // The pieces of the row above, where each stands: a piece below one read right to left that tells no
  // direction of its own may be the rest of its paragraph.
  let rowAbove: readonly RowPiece[] = [];
  for (const group of groups) {
    const first = group[0];
    group.sort((a, b) => a.x - b.x);
    let joined = "";
    let end = 0;
    // For each character of a piece, the run it is from (-1: a blank for a gap between runs).
    const pieces: { x: number; right: number; text: string; runOf: number[] }[] = [];
    // Pushed one by one: a run's text may be megabytes, more than a call's arguments can hold.
    const fromRun = (into: number[], text: string, run: number) => {
      for (let k = 0; k < text.length; k++) into.push(run);
      return into;
    };
    group.forEach((run, index) => {
      const blanks = (gap: number, before: string) =>
        gap >= GAP_TO_BLANKS * charWidth && !endsInSpace(before)
          ? " ".repeat(Math.min(MOST_BLANKS, Math.max(1, Math.round(gap / charWidth))))
          : "";
      if (index > 0) joined += blanks(run.x - end, joined);
      const piece = pieces.at(-1);
      if (piece && run.x - piece.right < SEGMENT_GAP * charWidth) {
        const gap = blanks(run.x - piece.right, piece.text);
        piece.text += gap + run.text;
        fromRun(fromRun(piece.runOf, gap, -1), run.text, index);
        piece.right = run.x + run.width;
      } else pieces.push({ x: run.x, right: run.x + run.width, text: run.text, runOf: fromRun([], run.text, index) });
      joined += run.text;
      end = run.x + run.width;
    });
    if (isBlank(joined)) continue;
    const leading = joined.length - joined.trimStart().length;
    const last = group[group.length - 1];
    const previous = lines.at(-1);
    // A line of our own page is shown in the order the bidirectional algorithm gave; it goes back to typed order.
    const ownFace = (run: number) => group[run]?.stated !== true;
    // A line that shows INT. (or the like) at its left, where a right-to-left line would show the end of
    // what was typed, reads either way alike; the page prints a heading's INT. where it was typed, first,
    // and lays the line out left to right from it.
    const rtlWhenAmbiguous = (piece: { text: string }, index: number) =>
      ambiguousRtl && !(index === 0 && isSceneHeadingStart(piece.text.trimStart()));
    const x = group[0].x + leading * charWidth;
    const read = page.own
      ? pieces.map((piece, index): ReadPiece => {
          const at: PlacedLine = { x: piece.x + (piece.text.length - piece.text.trimStart().length) * charWidth, y: first.y, text: "" };
          const above = rowAbove.find((p) => Math.abs(p.x - at.x) <= SAME_COLUMN);
          const sideBySide = pieces.length > 1 || (above !== undefined && above.sideBySide && directlyBelow(above, at));
          const runs = { runOf: piece.runOf, ownFace };
          const own = ownDirection(piece.text, rtlWhenAmbiguous(piece, index));
          const shown = { ...piece, at, rightToLeft: own === "rtl", sideBySide };
          if (own !== null) return { ...shown, text: typedOrder(piece.text, rtlWhenAmbiguous(piece, index), runs, own) };
          // No right-to-left letter: as shown, unless the page set it in the direction of the paragraph
          // it goes on from.
          if (above?.rightToLeft === true) {
            const text = typedOrder(piece.text, true, runs, "rtl");
            if (wrapsFrom(above, { ...at, text: text.trim() }, sideBySide)) return { ...shown, text, rightToLeft: true };
          }
          return { ...shown, text: piece.text };
        })
      : null;
    if (read) rowAbove = read.map(({ at, text, rightToLeft, sideBySide }) => ({ ...at, text: text.trim(), rightToLeft, sideBySide }));
    const segments = segmentsOf(read ?? pieces, charWidth);
    const text = page.own ? segments.map((s) => s.text).join(" ".repeat(SEGMENT_GAP)) : joined.trim();
    lines.push({
      page: page.number,
      y: first.y,
      x,
      right: last.x + last.width,
      text,
      gapAbove: previous ? previous.y - first.y : null,
      isArtifact: false,
      slanted: page.own ? isSlantedLine(group) : group.every((run) => run.slanted === true),
      segments,
    });
  }
  return { lines, droppedMarks };
}

/** A piece of a row as read: where it stands, its text in typed order, and what the row below needs of it. */
interface RowPiece extends PlacedLine {
  /** Read right to left, by its own letters or as the rest of a paragraph that reads so. */
  rightToLeft: boolean;
  /** One of side-by-side speeches, or the rest of one below its row. */
  sideBySide: boolean;
}

/** A piece of a line read back: its runs' extent, its text in typed order, where it stands on its row. */
interface ReadPiece extends Pick<RowPiece, "rightToLeft" | "sideBySide"> {
  x: number;
  right: number;
  text: string;
  at: PlacedLine;
}

// Pieces of two rows this close apart start in the same column.
const SAME_COLUMN = 0.5;

function segmentsOf(pieces: readonly { x: number; right: number; text: string }[], charWidth: number): PdfLineSegment[] {
  const out: PdfLineSegment[] = [];
  for (const piece of pieces) {
    const text = piece.text.trim();
    if (text === "") continue;
    const leading = piece.text.length - piece.text.trimStart().length;
    out.push({ x: piece.x + leading * charWidth, right: piece.right, text });
  }
  return out;
}

export interface Cluster {
  centre: number;
  size: number;
}

/** Groups sorted values: a value within 4 of the running mean of the last group joins it. */
export function clusterPositions(values: readonly number[]): Cluster[] {
  const sorted = [...values].sort((a, b) => a - b);
  const clusters: { sum: number; size: number }[] = [];
  for (const value of sorted) {
    const last = clusters.at(-1);
    if (last && Math.abs(value - last.sum / last.size) <= CLUSTER_DISTANCE) {
      last.sum += value;
      last.size += 1;
    } else {
      clusters.push({ sum: value, size: 1 });
    }
  }
  return clusters.map((c) => ({ centre: Math.round((c.sum / c.size) * 10) / 10, size: c.size }));
}

/** The centre of the largest cluster (the first of equal ones), or null when there is none. */
export function largestCluster(clusters: readonly Cluster[]): Cluster | null {
  let best: Cluster | null = null;
  for (const cluster of clusters) if (!best || cluster.size > best.size) best = cluster;
  return best;
}

// A column holding at least this share of the largest column's lines is text, not a margin.
const TEXT_COLUMN_SHARE = 0.25;

/**
 * The x where the text starts: the leftmost column that holds a fair share of the lines. The largest
 * column alone is the dialogue column in a talky script, and short capital action lines at the real
 * left margin ("SILENCE.", a heading's second line) would then pass for marks beside the text.
 */
export function textColumnX(lines: readonly PdfLine[]): number {
  const clusters = clusterPositions(lines.map((l) => l.x));
  const largest = largestCluster(clusters);
  if (!largest) return DEFAULT_TEXT_COLUMN;
  return clusters.find((c) => c.size >= largest.size * TEXT_COLUMN_SHARE)?.centre ?? largest.centre;
}

const normalisedBandText = (text: string) => text.replace(/\d/g, "#").replace(/\s+/g, " ").trim().toUpperCase();

/** Marks page numbers, CONTINUED lines, running headers and stray marks beside the text column. */
export function markArtifacts(lines: PdfLine[], pages: readonly PdfPage[]): number {
  const heights = new Map(pages.map((p) => [p.number, p.height]));
  const inBand = (line: PdfLine) => line.y >= (heights.get(line.page) ?? 792) - HEADER_BAND || line.y <= FOOTER_BAND;
  const pagesWithText = new Map<string, Set<number>>();
  for (const line of lines) {
    if (!inBand(line)) continue;
    const key = normalisedBandText(line.text);
    const seen = pagesWithText.get(key) ?? new Set<number>();
    seen.add(line.page);
    pagesWithText.set(key, seen);
  }
  const column = textColumnX(lines);
  const ownPages = new Set(pages.filter((p) => p.own === true).map((p) => p.number));
  let marked = 0;
  for (const line of lines) {
    // Marks beside our own page's text block went with its runs; a short line there is text (a transition).
    const beside = !ownPages.has(line.page) && (line.right < column - LEFT_OF_COLUMN || line.x > column + RIGHT_OF_COLUMN);
    const mark = beside && isShortCaps(line.text) && !isTransitionShape(line.text);
    const furniture =
      inBand(line) &&
      (isNumberLine(line.text) ||
        isContinuedLine(line.text) ||
        ((pagesWithText.get(normalisedBandText(line.text))?.size ?? 0) >= 2 && !isSceneHeadingStart(line.text)));
    if (mark || furniture) {
      line.isArtifact = true;
      marked += 1;
    }
  }
  return marked;
}

/** The spacing of printed lines: the smallest common gap that most gaps are whole multiples of. */
export function lineHeightOf(lines: readonly PdfLine[]): number {
  const gaps = lines
    .map((l) => (l.gapAbove === null ? null : Math.round(l.gapAbove)))
    .filter((g): g is number => g !== null && g >= 6 && g <= 60);
  if (gaps.length === 0) return DEFAULT_LINE_HEIGHT;
  const candidates = [...new Set(gaps)].filter((g) => g <= 24).sort((a, b) => a - b);
  for (const n of candidates) {
    const fitting = gaps.filter((g) => Math.abs(g / n - Math.round(g / n)) <= 0.15).length;
    if (fitting >= gaps.length * 0.85) return n;
  }
  return DEFAULT_LINE_HEIGHT;
}

export interface ReadLines {
  lines: PdfLine[];
  charWidth: number;
  droppedArtifacts: number;
  pagesWithoutText: number;
}

/** Steps shared by the conversion and the plain-text fallback: lines of every page, furniture marked. */
export function readLines(pages: readonly PdfPage[]): ReadLines {
  // Our own pages stand on the page grid, whatever the width of their characters' glyphs.
  const own = pages.length > 0 && pages.every((page) => page.own === true);
  const charWidth = own ? PAGE_GEOMETRY.charWidth : characterWidth(pages);
  let balance = 0;
  if (own) for (const page of pages) for (const run of page.runs) balance += directionBalance(run.text);
  const lines: PdfLine[] = [];
  let droppedArtifacts = 0;
  let pagesWithoutText = 0;
  for (const page of pages) {
    if (page.runs.every((run) => isBlank(run.text))) pagesWithoutText += 1;
    const read = pageLines(page, charWidth, balance > 0);
    for (const line of read.lines) lines.push(line);
    droppedArtifacts += read.droppedMarks;
  }
  droppedArtifacts += markArtifacts(lines, pages);
  return { lines, charWidth, droppedArtifacts, pagesWithoutText };
}
