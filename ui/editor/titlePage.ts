/** The title page: key lines such as "Title:" at the very top, up to the first blank line. */
import type { Text } from "@codemirror/state";

const TITLE_KEY_LINE = /^\s*(?:title|credit|authors?|source|notes|draft ?date|date|contact|copyright|revisions?)\s*:/i;

export function isTitlePageLine(lines: readonly string[], index: number): boolean {
  if (lines.length === 0 || !TITLE_KEY_LINE.test(lines[0])) return false;
  for (let i = 0; i <= index && i < lines.length; i++) if (lines[i].trim() === "") return false;
  return true;
}

/** The last line (1-based) of the title page, or 0 when the document does not start with one. */
export function titlePageEnd(doc: Text): number {
  if (!TITLE_KEY_LINE.test(doc.line(1).text)) return 0;
  let last = 0;
  for (let n = 1; n <= doc.lines && doc.line(n).text.trim() !== ""; n++) last = n;
  return last;
}
