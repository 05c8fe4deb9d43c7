/** Where the editor goes for "scene N", and which line the cursor is on, by the editor's own line reading. */
import { lineByLine, splitLines } from "../../screenplay";

/**
 * The 0-based line of the N-th scene heading as the line classifier sees them, or null when the text has
 * fewer headings. Lines are read as the editor reads them (CRLF, CR or LF), so the number is the editor's
 * line number even for text with Windows line breaks.
 */
export function sceneHeadingLine(text: string, sceneNo: number): number | null {
  if (!(sceneNo >= 1)) return null;
  let seen = 0;
  const lines = splitLines(text);
  const kindOf = lineByLine(lines);
  for (let i = 0; i < lines.length; i++) {
    if (kindOf(i) === "scene-heading" && ++seen === sceneNo) return i;
  }
  return null;
}

/** The number of line breaks before `offset`. */
export function lineOfOffset(text: string, offset: number): number {
  const clamped = Math.min(Math.max(offset, 0), text.length);
  return splitLines(text.slice(0, clamped)).length - 1;
}
