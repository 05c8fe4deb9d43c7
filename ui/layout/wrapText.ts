import { mayBreakBetween } from "./lineBreaks";

const SURROGATE = /[\uD800-\uDFFF]/;
// What a line that fits needs to go through the wrap anyway: a line break, a tab, blanks at its end.
const NEEDS_WRAPPING = /[\n\t]| $/;

function lengthOf(text: string): number {
  return SURROGATE.test(text) ? Array.from(text).length : text.length;
}

/** Whether `wrapText` gives the text back as its one line. */
export const fitsAsWritten = (text: string, width: number) => text.length <= width && !NEEDS_WRAPPING.test(text);

/**
 * The pieces of a line between the places it may break: each piece's characters up to its blanks, and the
 * blanks after them. Blanks at the start of the line make a piece with no characters.
 */
function* piecesOf(line: string): Generator<{ word: string[]; blanks: string }> {
  const chars = Array.from(line);
  let i = 0;
  while (i < chars.length) {
    const word: string[] = [];
    for (; i < chars.length && chars[i] !== " "; i++) {
      word.push(chars[i]);
      if (i + 1 < chars.length && chars[i + 1] !== " " && mayBreakBetween(chars[i].codePointAt(0)!, chars[i + 1].codePointAt(0)!)) {
        i++;
        break;
      }
    }
    let blanks = "";
    for (; i < chars.length && chars[i] === " "; i++) blanks += " ";
    yield { word, blanks };
  }
}

/**
 * Wraps text at `width` characters the way the editor shows it (`white-space: pre-wrap`, words longer than
 * a line cut at its edge), so a line breaks on the page where it breaks on screen: greedily, at blanks and
 * after hyphens and dashes (`mayBreakBetween`). Blanks are kept as typed: at the start of a line and inside
 * it they take their columns, and those at a break hang past the edge and are dropped. A tab counts as one
 * blank. A word longer than the width is cut into pieces of exactly the width, its rest going on as a
 * word. An empty line gives one empty output line.
 */
export function wrapText(text: string, width: number): string[] {
  // Most lines fit as written: nothing to trim or split (a script of a million lines would otherwise
  // make several strings and arrays for each of them only to get the line back).
  if (fitsAsWritten(text, width)) return [text];
  const out: string[] = [];
  for (const raw of text.replace(/\t/g, " ").split("\n")) {
    if (lengthOf(raw) <= width) {
      out.push(raw.trimEnd());
      continue;
    }
    const start = out.length;
    let row = "";
    // The row's length with its blanks at the end, which hang past the edge.
    let rowLength = 0;
    const endRow = () => {
      out.push(row.trimEnd());
      row = "";
      rowLength = 0;
    };
    for (const { word, blanks } of piecesOf(raw)) {
      let rest = word;
      if (rowLength > 0 && rowLength + rest.length > width) endRow();
      if (rest.length > width) {
        while (rest.length >= width) {
          out.push(rest.slice(0, width).join(""));
          rest = rest.slice(width);
        }
        // A word cut into whole pieces leaves nothing on the row: its blanks hang after the last piece.
        if (rest.length === 0) continue;
      }
      row += rest.join("") + blanks;
      rowLength += rest.length + blanks.length;
    }
    // A line that ended on a whole cut piece has nothing left to output.
    if (rowLength > 0 || out.length === start) endRow();
  }
  return out;
}
