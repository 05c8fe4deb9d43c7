// Whether laid-out Word paragraphs could read as a screenplay at all, told from each line as the layout
// walks past (nothing kept), so that a document of plain text is not turned into pages and lines only to
// find no scene heading and no cue among them.
import { NARROWEST_WRAP, SYNTHETIC, walkSyntheticLayout, type NormalisedParagraph, type Placement } from "./docxLayout";
import { LONGEST_CUE } from "./pdfElements";
import { isMarginMark } from "./pdfLines";
import { cueName, isAllCaps, isMoreLine, isSceneHeadingStart, LONGEST_MARK } from "./screenplayPatterns";

/**
 * False only when the screenplay reading of the laid-out lines is certain to find no scene heading and no
 * cue, and so to fall back on the plain text. Each laid-out line is one run standing alone on its
 * baseline, so it is read as one line of the same text (never a side-by-side pair); a heading starts like
 * one, and a cue is a capital line no longer than the longest cue that is not a "(MORE)" line. A document
 * whose every line is a margin mark is left to the reading, which finds no text in it.
 */
export function mayReadAsScreenplay(paragraphs: readonly NormalisedParagraph[], placements: readonly Placement[]): boolean {
  let candidate = false;
  let kept = false;
  walkSyntheticLayout(
    paragraphs,
    placements,
    ({ text, x, width }) => {
      if (candidate) return;
      const line = text.trim();
      if (!kept && !isMarginMark({ x, width, text }, SYNTHETIC.pageWidth)) kept = true;
      if (isSceneHeadingStart(line)) candidate = true;
      else if (!isMoreLine(line) && line.length <= LONGEST_CUE && isAllCaps(cueName(line) || line)) candidate = true;
    },
    () => {},
  );
  return candidate || !kept;
}

// Lines this short are never wrapped (no line is wrapped narrower than ten characters) and, at any
// placement of a paragraph indented no further than this, stand inside the page's margins.
const SHORTEST_KEPT = 4;
const FURTHEST_KEPT_INDENT = 400;

/** A line that no wrapping of it can make a scene heading or a cue: a "(MORE)" line, or one without letters. */
const neverHeadingOrCue = (line: string) => isMoreLine(line) || !/\p{Lu}/u.test(line.toUpperCase());

/** A line the reading keeps wherever the layout puts it: no piece of it is a mark in the margin. */
const keptAnywhere = (line: string, indent: number) =>
  (line.length > LONGEST_MARK && !line.includes(" ")) ||
  (line.length >= SHORTEST_KEPT && line.length <= NARROWEST_WRAP && indent <= FURTHEST_KEPT_INDENT);

/**
 * Whether the paragraph holds a line a layout could read as a scene heading or a cue (`found` is set
 * then); `kept` is set once a line before such a line is kept by the reading wherever it is laid out.
 * Asked of the paragraphs as they stream past up to the first that holds one: read to the end with
 * neither a heading nor a cue and with a kept line, the document is one the screenplay reading would give
 * back as its plain text, without a layout.
 */
export function holdsScreenplayLine(p: NormalisedParagraph, verdict: { found: boolean; kept: boolean }): boolean {
  for (const line of p.lines) {
    if (!neverHeadingOrCue(line)) {
      verdict.found = true;
      return true;
    }
    if (!verdict.kept && keptAnywhere(line, p.indent)) verdict.kept = true;
  }
  return false;
}
