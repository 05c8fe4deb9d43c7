// Whether laid-out Word paragraphs could read as a screenplay at all, told from each line as the layout
// walks past (nothing kept), so that a document of plain text is not turned into pages and lines only to
// find no scene heading and no cue among them.
import { SYNTHETIC, walkSyntheticLayout, type NormalisedParagraph, type Placement } from "./docxLayout";
import { LONGEST_CUE } from "./pdfElements";
import { isMarginMark } from "./pdfLines";
import { cueName, isAllCaps, isMoreLine, isSceneHeadingStart } from "./screenplayPatterns";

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
