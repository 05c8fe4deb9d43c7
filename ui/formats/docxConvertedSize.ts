// The least length the conversion of laid-out Word paragraphs can have, known before any page is made:
// a document whose text alone could never be opened again is refused without laying it out (laying
// out a file near the import limit held about thirty times its size).
import { narrowestWrapWidth, SYNTHETIC, walkSyntheticLayout, type NormalisedParagraph, type Placement } from "./docxLayout";
import { LONGEST_CUE } from "./pdfElements";
import { hasContinuedSuffix, isMoreLine, LONGEST_MARK, LOWER_CASE_PAIR } from "./screenplayPatterns";

// Margin marks and "(MORE)" lines, the only lines dropped for their shape alone, are never longer.
const LONGEST_DROPPED_MARK = LONGEST_MARK;

/**
 * A lower bound on the length of the Fountain text the laid-out lines convert into (in UTF-16 code
 * units, so also in UTF-8 bytes). What the conversion can leave out of the laid-out lines:
 * - the first page, read as a title page into its fields;
 * - margin marks and "(MORE)" lines, none longer than eight characters (lines laid out here hold one
 *   run each, evenly spaced, and stand between the header and footer bands, so no other furniture);
 * - a cue repeated on a new page: one marked as continued (not counted here), or one right after a
 *   "(MORE)" line (at most one per "(MORE)" line, and no longer than the longest cue).
 * Every other line reaches the text whole: joining lines adds spaces, escaping adds characters, and the
 * plain-text reading of a document that is not a screenplay keeps every line.
 */
export function convertedLengthAtLeast(paragraphs: readonly NormalisedParagraph[], placements: readonly Placement[]): number {
  let page = 0;
  let counted = 0;
  let moreLines = 0;
  walkSyntheticLayout(
    paragraphs,
    placements,
    ({ text }) => {
      if (isMoreLine(text)) moreLines += 1;
      else if (page > 0 && text.length > LONGEST_DROPPED_MARK && !hasContinuedSuffix(text)) counted += text.length;
    },
    () => {
      page += 1;
    },
  );
  return Math.max(0, counted - moreLines * LONGEST_CUE);
}

// The first page holds no more lines than this, so no more paragraphs.
const FIRST_PAGE_LINES = (SYNTHETIC.firstBaseline - SYNTHETIC.lowestBaseline) / SYNTHETIC.lineHeight + 1;
const MORE_IN_LINE = /\( ?more ?\)/gi;
// What one "(MORE)" line can take out of the count below: itself, the continued cue after it, and the
// spaces counted beside each of them.
const DROPPED_WITH_MORE = LONGEST_DROPPED_MARK + LONGEST_CUE + 4;

/** The words of text in one line and the spaces between neighbouring ones. */
function wordsOfTextLength(line: string): number {
  let length = 0;
  let previousCounted = false;
  for (const word of line.split(" ")) {
    const counted = LOWER_CASE_PAIR.test(word);
    if (counted) length += word.length + (previousCounted ? 1 : 0);
    previousCounted = counted;
  }
  return length;
}

/**
 * What of one line reaches the converted text whatever the layout does with it, knowing only that it is
 * wrapped to `narrowest` characters or more. Wrapping never cuts a word, and a mark is a wrapped line of
 * eight characters or fewer, so:
 * - a line that fits in `narrowest` is never wrapped: longer than a mark, it is kept whole;
 * - a word with two lower-case letters in a row, or longer than a mark, keeps the wrapped line holding it;
 * - any other word is kept unless it could be in a wrapped line of eight characters or fewer. Such a line
 *   is either the last of the line (so it starts within the line's last eight characters), or is followed
 *   by a word that did not fit beside it: that word is at least `narrowest` - 8 characters long, and the
 *   short line ends just before it (so it starts within the nine characters before that word).
 * Two neighbouring kept words stay apart by their space or by the line end that replaces it.
 */
function keptLength(line: string, narrowest: number): number {
  if (line.length > LONGEST_DROPPED_MARK && line.length <= narrowest) return line.length;
  if (line.length <= LONGEST_DROPPED_MARK) return wordsOfTextLength(line);
  const words = line.split(" ");
  // Read from the end: each word's start, and the start of the nearest word after it that can end a
  // short wrapped line before it.
  const breaking = narrowest - LONGEST_DROPPED_MARK;
  let length = 0;
  let nextCounted = false;
  let start = line.length + 1;
  let nextBreakingStart = Number.POSITIVE_INFINITY;
  for (let i = words.length - 1; i >= 0; i--) {
    const word = words[i];
    start -= word.length + 1;
    const mayBeShort = start >= line.length - LONGEST_DROPPED_MARK || start >= nextBreakingStart - LONGEST_DROPPED_MARK - 1;
    const counted = word.length > LONGEST_DROPPED_MARK || LOWER_CASE_PAIR.test(word) || !mayBeShort;
    if (counted) length += word.length + (nextCounted ? 1 : 0);
    nextCounted = counted;
    if (word.length >= breaking) nextBreakingStart = start;
  }
  return length;
}

/**
 * A lower bound like the one above that needs neither the placements nor the pages, read from the
 * paragraphs as they stream past and kept nowhere, so that a file whose text alone is too large to
 * open again is refused before anything of it is held. Each line counts what no wrapping to the
 * narrowest width its paragraph's indent allows can leave as a mark (see `keptLength`). Not counted:
 * the first page's paragraphs, and lines with a ")" (a continued cue). Each "(MORE)" takes away what it
 * and the cue after it could have added. Stops reading once the bound passes `stopAbove`: nothing later
 * takes away from what was counted before it.
 */
export function textLengthAtLeast(paragraphs: Iterable<NormalisedParagraph>, stopAbove = Number.POSITIVE_INFINITY): number {
  let filled = 0;
  let counted = 0;
  let moreLines = 0;
  for (const p of paragraphs) {
    if (p.lines.length === 0) continue;
    filled += 1;
    const narrowest = narrowestWrapWidth(p.indent);
    for (const line of p.lines) {
      if (line.includes(")")) {
        moreLines += line.match(MORE_IN_LINE)?.length ?? 0;
        continue;
      }
      if (filled > FIRST_PAGE_LINES) counted += keptLength(line, narrowest);
    }
    if (counted - moreLines * DROPPED_WITH_MORE > stopAbove) break;
  }
  return Math.max(0, counted - moreLines * DROPPED_WITH_MORE);
}
