// Records of the PDF import: positioned text runs in, screenplay elements and a summary out.
// Lengths are PDF points with y growing upwards.

export interface PdfTextRun {
  /** Origin of the run's baseline. */
  x: number;
  y: number;
  width: number;
  text: string;
  fontName: string;
  /** Set in an italic or oblique face (a screenplay's sung lines). */
  slanted?: boolean;
  /**
   * The text the page says the run shows (its ActualText), drawn in a face other than the document's
   * own: a face of the writer's computer, upright or not whatever the line's style.
   */
  stated?: boolean;
}

export interface PdfPage {
  /** From 1. */
  number: number;
  width: number;
  height: number;
  runs: PdfTextRun[];
  /**
   * Printed by this program: every run stands in whole cells of the screenplay page's 7.2 pt grid, its
   * text in the order shown (a line with right-to-left letters goes back to typed order), and each
   * element in its own column of the page geometry.
   */
  own?: boolean;
}

export interface PdfLine {
  page: number;
  y: number;
  x: number;
  right: number;
  text: string;
  /** The previous line's y minus this y on the same page; null for a page's first line. */
  gapAbove: number | null;
  isArtifact: boolean;
  /** Every run of the line is set in a slanted face. */
  slanted?: boolean;
  /**
   * The line's pieces that stand apart by a wide gap (the two speakers of a side-by-side pair, a title
   * page's contact and draft date on one baseline); one piece for an ordinary line.
   */
  segments: PdfLineSegment[];
}

export interface PdfLineSegment {
  x: number;
  right: number;
  text: string;
}

export interface PdfGeometry {
  leftMargin: number;
  dialogueIndent: number | null;
  parentheticalIndent: number | null;
  characterIndent: number | null;
  rightEdge: number;
  lineHeight: number;
  /**
   * The columns are those of our own page: a line in the cue column with speech directly below is a cue
   * whatever its letters (an alphabet without capitals has forced cues).
   */
  ownColumns?: boolean;
}

export type PdfElementCounts = Record<
  "scene_heading" | "action" | "character" | "dialogue" | "parenthetical" | "transition" | "centered",
  number
>;

export interface PdfImportSummary {
  pages: number;
  pagesWithoutText: number;
  elements: PdfElementCounts;
  unclassifiedLines: number;
  droppedArtifacts: number;
  titlePageDetected: boolean;
  warnings: string[];
}

export interface PdfSpeechPart {
  kind: "parenthetical" | "dialogue" | "lyrics";
  /** Sung lines: one printed line each, apart by "\n". */
  text: string;
}

export type PdfElement =
  | { kind: "dialogue_unit"; cue: string; parts: PdfSpeechPart[]; dualRight?: boolean }
  | { kind: "scene_heading" | "action" | "transition" | "centered" | "lyrics"; text: string };

export type PdfImportErrorCode = "image_only" | "no_screenplay_structure" | "too_many_pages";

export const PDF_IMAGE_ONLY =
  "This PDF has no selectable text, so it looks like a scan or an image. Scanned scripts cannot be imported yet.";
export const PDF_TOO_MANY_PAGES =
  "That PDF has more than 1,000 pages, far more than one script. Split it into parts and import them one at a time.";
export const PDF_NO_SCREENPLAY_TEXT = "No screenplay text was found in this PDF.";
export const PDF_NOT_A_SCREENPLAY =
  "This PDF does not look like a screenplay: no scene headings or character cues were found.";

export class PdfImportError extends Error {
  override readonly name = "PdfImportError";
  constructor(
    message: string,
    readonly code: PdfImportErrorCode,
  ) {
    super(message);
  }
}

export interface PdfExtraction {
  pages: PdfPage[];
  /** The document's Creator, else its Producer, else null. */
  producer: string | null;
}
