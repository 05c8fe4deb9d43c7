/**
 * The title page: key lines such as "Title:" at the top, up to the first blank line or the first line
 * that is no part of one; the print reads exactly these lines as the title page.
 */
import type { Text } from "@codemirror/state";
import { readTitlePageAt } from "../screenplay/titlePage";

export function isTitlePageLine(lines: readonly string[], index: number): boolean {
  const title = readTitlePageAt((i) => lines[i], lines.length);
  return title !== null && index >= title.start && index < title.start + title.lines.length;
}

/** The last line (1-based) of the title page, or 0 when the document does not start with one. */
export function titlePageEnd(doc: Text): number {
  const title = readTitlePageAt((i) => doc.line(i + 1).text, doc.lines);
  return title ? title.start + title.lines.length : 0;
}
