// Printed lines of one element joined back into its text, undoing the page's wrap.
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
  return brokeAfterHyphen(above, below) ? above + below : `${above} ${below}`;
}

/** Whether the page's wrap broke the text between these two lines right after a hyphen. */
export function brokeAfterHyphen(above: string, below: string): boolean {
  if (below === "" || above.charCodeAt(above.length - 1) !== HYPHEN) return false;
  if (below.charCodeAt(0) === HYPHEN) return true;
  return above.length >= 2 && !/[\s-]/.test(above[above.length - 2]) && mayBreakBetween(HYPHEN, below.codePointAt(0)!);
}
