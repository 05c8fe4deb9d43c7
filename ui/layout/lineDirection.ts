import type { LayoutItem } from "./types";

/**
 * Whether a printed line is set right to left: every line of a paragraph that reads right to left
 * (`LayoutItem.rtl`), whether or not it has a right-to-left letter of its own. A wrapped line holding
 * only a number and punctuation ("131.") takes its neutrals' places from the paragraph's direction, as
 * the editor shows it: the full stop at its left end. The PDF and the Read view both ask here.
 */
export function rightToLeft(item: Pick<LayoutItem, "rtl">): boolean {
  return item.rtl === true;
}
