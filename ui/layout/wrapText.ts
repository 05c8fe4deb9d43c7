import { columnCount } from "./columns";
import { cutUnitsOf, mayBreakBetween, passesThroughBreaks, wordStartsIn } from "./lineBreaks";

// What a line that fits needs to go through the wrap anyway: a line break, a tab, blanks at its end.
const NEEDS_WRAPPING = /[\n\t]| $/;

/** Whether `wrapText` gives the text back as its one line. */
export const fitsAsWritten = (text: string, width: number) => !NEEDS_WRAPPING.test(text) && columnCount(text) <= width;

// A character that may start or end a piece inside a word: without one, a line breaks at blanks only.
// Ideographs, kana, hangul and their punctuation break between characters; a zero-width space after itself;
// Thai, Lao, Khmer and Myanmar between their words.
const MAY_BREAK_INSIDE = /[-?\u2010\u2012-\u2014\u2026\u2e3a\u2e3b\u200b\u0e00-\u0eff\u1000-\u109f\u1780-\u17ff\u19e0-\u19ff\ua9e0-\ua9ff\uaa60-\uaa7f\u2e80-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe10-\ufe6f\uff00-\uffef\ud82c\ud840-\ud8bf]|[^ ][([{<]/;

/**
 * The pieces of a line between the places it may break: each piece's characters up to its blanks, and the
 * blanks after them. Blanks at the start of the line make a piece with no characters.
 */
function* piecesOf(line: string): Generator<{ word: string; blanks: string }> {
  const lead = line.length - line.trimStart().length;
  if (lead > 0) yield { word: "", blanks: line.slice(0, lead) };
  const pieces = / *[^ ]+ */g;
  pieces.lastIndex = lead;
  for (let match = pieces.exec(line); match !== null; match = pieces.exec(line)) {
    const piece = match[0];
    const end = piece.trimEnd().length;
    const word = piece.slice(0, end);
    const blanks = piece.slice(end);
    if (!MAY_BREAK_INSIDE.test(word)) {
      yield { word, blanks };
      continue;
    }
    // Word starts inside runs of the scripts written without blanks (null when the word has none).
    const wordStarts = wordStartsIn(word);
    let from = 0;
    // The character a break is decided after: marks and joiners go with the character they follow.
    let base = word.codePointAt(0)!;
    for (let i = 0; i < word.length; ) {
      const c = word.codePointAt(i)!;
      if (!passesThroughBreaks(c)) base = c;
      const next = i + (c > 0xffff ? 2 : 1);
      if (next < word.length && (mayBreakBetween(base, word.codePointAt(next)!) || wordStarts?.has(next) === true)) {
        yield { word: word.slice(from, next), blanks: "" };
        from = next;
      }
      i = next;
    }
    yield { word: word.slice(from), blanks };
  }
}

/**
 * Wraps text at `width` columns of the page's grid the way the editor shows it (`white-space: pre-wrap`,
 * words longer than a line cut at its edge), so a line breaks on the page where it breaks on screen:
 * greedily, at blanks, after hyphens and dashes, between ideographs (`mayBreakBetween`) and between the words
 * of Thai, Lao, Khmer and Myanmar (`wordStartsIn`). A character
 * takes the columns `columnsOfCodePoint` gives it: two for a wide one, none for a mark or a format
 * character. Blanks are kept as typed: at the start of a line and inside it they take their columns, and
 * those at a break hang past the edge and are dropped. A tab counts as one blank. A word wider than the
 * line is cut at the edge (a grapheme cluster that would cross it starts the next piece), its rest going on
 * as a word. An empty line gives one empty output line. Every step walks the text once.
 */
export function wrapText(text: string, width: number): string[] {
  // Most lines fit as written: nothing to trim or split (a script of a million lines would otherwise
  // make several strings and arrays for each of them only to get the line back).
  if (fitsAsWritten(text, width)) return [text];
  const out: string[] = [];
  for (const raw of text.replace(/\t/g, " ").split("\n")) {
    if (columnCount(raw) <= width) {
      out.push(raw.trimEnd());
      continue;
    }
    const start = out.length;
    let row = "";
    // The row's columns with its blanks at the end, which hang past the edge.
    let rowColumns = 0;
    const endRow = () => {
      out.push(row.trimEnd());
      row = "";
      rowColumns = 0;
    };
    for (const { word, blanks } of piecesOf(raw)) {
      let rest = word;
      let restColumns = columnCount(word);
      if (rowColumns > 0 && rowColumns + restColumns > width) endRow();
      if (restColumns > width) {
        // Cut at the edge in one walk over the word, between grapheme clusters: a mark or a vowel sign
        // never opens a row.
        let from = 0;
        let columns = 0;
        for (const [i, cells] of cutUnitsOf(word)) {
          if (columns + cells > width && columns > 0) {
            out.push(word.slice(from, i));
            from = i;
            columns = 0;
          }
          columns += cells;
        }
        // A word cut into whole pieces leaves nothing on the row: its blanks hang after the last piece.
        if (columns >= width) {
          out.push(word.slice(from));
          continue;
        }
        rest = word.slice(from);
        restColumns = columns;
      }
      row += rest + blanks;
      rowColumns += restColumns + blanks.length;
    }
    // A line that ended on a whole cut piece has nothing left to output.
    if (rowColumns > 0 || out.length === start) endRow();
  }
  return out;
}
