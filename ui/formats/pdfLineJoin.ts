// Printed lines of one element joined back into its text, undoing the page's wrap.
import { columnsOfCodePoint } from "../layout/columns";
import { mayBreakBetween } from "../layout/lineBreaks";

const HYPHEN = 0x2d;

/**
 * The text of two printed lines of one element. The page wraps at blanks, whose blank goes, and right
 * after a hyphen (`mayBreakBetween`), which had none: "old-" above "fashioned" is one word, and so is a
 * run of hyphens the wrap broke ("you -" above "- no"). A hyphen after a blank, or two of them, is a
 * dash that the wrap left at the end of its line: its blank stays.
 */
export function joinWrappedLines(above: string, below: string): string {
  if (above === "") return below;
  if (below === "") return above;
  return brokeAfterHyphen(above, below) || brokeBetweenLetters(above, below) ? above + below : `${above} ${below}`;
}

const LETTER = /[\p{L}\p{M}]/u;
const PUNCTUATION = /\p{P}/u;

/**
 * Whether the wrap broke between two letters that need no blank to break between (East Asian text
 * breaks between any two characters): the line had no blank there.
 */
function brokeBetweenLetters(above: string, below: string): boolean {
  const last = String.fromCodePoint(above.codePointAt(above.length - 1 - (/[\udc00-\udfff]/.test(above.slice(-1)) ? 1 : 0))!);
  const first = String.fromCodePoint(below.codePointAt(0)!);
  const [a, b] = [last.codePointAt(0)!, first.codePointAt(0)!];
  // East Asian text next to a letter or a mark of punctuation; a number stands apart by a blank.
  const joins = (x: string, cp: number) => columnsOfCodePoint(cp) === 2 || LETTER.test(x) || PUNCTUATION.test(x);
  const eastAsian = (columnsOfCodePoint(a) === 2 && joins(first, b)) || (columnsOfCodePoint(b) === 2 && joins(last, a));
  return (eastAsian || (LETTER.test(last) && LETTER.test(first))) && mayBreakBetween(a, b);
}

/** Whether the page's wrap broke the text between these two lines right after a hyphen. */
export function brokeAfterHyphen(above: string, below: string): boolean {
  if (below === "" || above.charCodeAt(above.length - 1) !== HYPHEN) return false;
  if (below.charCodeAt(0) === HYPHEN) return true;
  return above.length >= 2 && !/[\s-]/.test(above[above.length - 2]) && mayBreakBetween(HYPHEN, below.codePointAt(0)!);
}
