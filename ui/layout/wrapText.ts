import { mayBreakBetween } from "./lineBreaks";

const SURROGATE = /[\uD800-\uDFFF]/;
// What a line that fits needs to go through the wrap anyway: a line break, a tab, blanks at its end.
const NEEDS_WRAPPING = /[\n\t]| $/;

function lengthOf(text: string): number {
  if (!SURROGATE.test(text)) return text.length;
  let n = 0;
  for (let i = 0; i < text.length; i++) if ((text.charCodeAt(i) & 0xfc00) !== 0xdc00) n++;
  return n;
}

/** Whether `wrapText` gives the text back as its one line. */
export const fitsAsWritten = (text: string, width: number) => text.length <= width && !NEEDS_WRAPPING.test(text);

// A character that may start or end a piece inside a word: without one, a line breaks at blanks only.
const MAY_BREAK_INSIDE = /[-?\u2010\u2012-\u2014\u2026\u2e3a\u2e3b]|[^ ][([{<]/;
const PIECE = / *[^ ]+ */g;

/**
 * The pieces of a line between the places it may break: each piece's characters up to its blanks, and the
 * blanks after them. Blanks at the start of the line make a piece with no characters.
 */
function* piecesOf(line: string): Generator<{ word: string; blanks: string }> {
  const lead = line.length - line.trimStart().length;
  if (lead > 0) yield { word: "", blanks: line.slice(0, lead) };
  for (const [match] of line.slice(lead).matchAll(PIECE)) {
    const end = match.trimEnd().length;
    const word = match.slice(0, end);
    const blanks = match.slice(end);
    if (!MAY_BREAK_INSIDE.test(word)) {
      yield { word, blanks };
      continue;
    }
    let from = 0;
    for (let i = 0; i < word.length; ) {
      const c = word.codePointAt(i)!;
      const next = i + (c > 0xffff ? 2 : 1);
      if (next < word.length && mayBreakBetween(c, word.codePointAt(next)!)) {
        yield { word: word.slice(from, next), blanks: "" };
        from = next;
      }
      i = next;
    }
    yield { word: word.slice(from), blanks };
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
      let restLength = lengthOf(word);
      if (rowLength > 0 && rowLength + restLength > width) endRow();
      if (restLength > width) {
        // Cut at the edge in one walk over the word (slicing off the rest at each cut would copy it
        // again and again: a word of 100,000 characters took most of a second).
        let from = 0;
        let count = 0;
        for (let i = 0; i < word.length; ) {
          i += word.codePointAt(i)! > 0xffff ? 2 : 1;
          if (++count === width) {
            out.push(word.slice(from, i));
            from = i;
            count = 0;
          }
        }
        // A word cut into whole pieces leaves nothing on the row: its blanks hang after the last piece.
        if (count === 0) continue;
        rest = word.slice(from);
        restLength = count;
      }
      row += rest + blanks;
      rowLength += restLength + blanks.length;
    }
    // A line that ended on a whole cut piece has nothing left to output.
    if (rowLength > 0 || out.length === start) endRow();
  }
  return out;
}
