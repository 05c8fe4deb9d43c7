import { RIGHT_TO_LEFT_TEXT } from "./bidiClasses";
import type { LayoutItem } from "./types";

/**
 * Whether a printed line is set right to left whatever its own first letter: a line of a right-to-left
 * paragraph (`LayoutItem.rtl`) with a right-to-left letter of its own. A line of such a paragraph with
 * none (a number, a Latin word alone) prints as written, as the import of our own PDF reads it back. The
 * PDF and the Read view both ask here.
 */
export function rightToLeft(text: string, item: Pick<LayoutItem, "rtl">): boolean {
  return item.rtl === true && RIGHT_TO_LEFT_TEXT.test(text);
}
