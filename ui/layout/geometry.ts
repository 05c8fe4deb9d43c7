import { columnCount } from "./columns";

/** Screenplay page geometry in PDF points (72 to the inch, y measured from the bottom of the page). */
export const PAGE_GEOMETRY = Object.freeze({
  pageWidth: 612,
  pageHeight: 792,
  fontSize: 12,
  charWidth: 7.2,
  lineHeight: 12,
  topMargin: 72,
  linesPerPage: 55,
  leftMargin: 108,
  rightEdge: 540,
  pageNumberY: 744,
});

interface Column {
  readonly x: number;
  readonly width: number;
}

/** Left edge and wrap width (in characters) of each element kind. */
export const ELEMENT_COLUMNS = Object.freeze({
  sceneHeading: { x: 108, width: 60 },
  action: { x: 108, width: 60 },
  character: { x: 266.4, width: 38 },
  parenthetical: { x: 223.2, width: 20 },
  dialogue: { x: 180, width: 35 },
  lyrics: { x: 180, width: 35 },
  transition: { rightX: 540 },
  centered: { x: 108, width: 60 },
  more: { x: 223.2 },
  sceneNumberLeft: { x: 72 },
  sceneNumberRight: { x: 550.8 },
  dual: {
    left: {
      character: { x: 180, width: 26 },
      parenthetical: { x: 144, width: 20 },
      dialogue: { x: 108, width: 26 },
    },
    right: {
      character: { x: 403.2, width: 26 },
      parenthetical: { x: 367.2, width: 20 },
      dialogue: { x: 331.2, width: 26 },
    },
  },
} as const);

/** The columns that lay out one speech: ordinary dialogue or one side of a dual pair. */
export interface SpeechColumns {
  readonly character: Column;
  readonly parenthetical: Column;
  readonly dialogue: Column;
}

export const SINGLE_SPEECH_COLUMNS: SpeechColumns = {
  character: ELEMENT_COLUMNS.character,
  parenthetical: ELEMENT_COLUMNS.parenthetical,
  dialogue: ELEMENT_COLUMNS.dialogue,
};

/** Baseline of line `index` (from 0) of a page. */
export function baselineOf(index: number): number {
  const g = PAGE_GEOMETRY;
  return g.pageHeight - g.topMargin - (index + 1) * g.lineHeight;
}

/** Width in points of a text on the page's grid: its cells (`columnCount`) of 7.2 pt each. */
export function textWidth(text: string): number {
  return characterCount(text) * PAGE_GEOMETRY.charWidth;
}

/**
 * Cells of the page's grid a text takes: a wide character two, a mark or a format character none, any
 * other character one (so an emoji counts once or twice, never per code unit).
 */
export function characterCount(text: string): number {
  return columnCount(text);
}

/** The most whole columns that fit between a left edge and a right edge, in points. */
export function columnsBetween(x: number, rightEdge: number): number {
  return Math.floor((rightEdge - x) / PAGE_GEOMETRY.charWidth + 1e-6);
}

/**
 * Where each half of a dual pair ends: its cue wraps before that edge, so the left cue never reaches the
 * right half's column and the right cue never passes the text block's right edge.
 */
export const DUAL_HALF_RIGHT_EDGES: readonly [number, number] = [
  ELEMENT_COLUMNS.dual.right.dialogue.x - PAGE_GEOMETRY.charWidth,
  PAGE_GEOMETRY.rightEdge,
];

/** Columns a cue wraps at: its column's width, but never past `rightEdge`. */
export function cueWidth(columns: SpeechColumns, rightEdge: number = PAGE_GEOMETRY.rightEdge): number {
  return Math.min(columns.character.width, columnsBetween(columns.character.x, rightEdge));
}

export function rightAlignedX(text: string): number {
  return PAGE_GEOMETRY.rightEdge - textWidth(text);
}

export function centredX(text: string): number {
  const g = PAGE_GEOMETRY;
  return g.leftMargin + (g.rightEdge - g.leftMargin - textWidth(text)) / 2;
}
