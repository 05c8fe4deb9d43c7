import { columnCount } from "./columns";
import { cutUnitsOf, mayBreakBetween, passesThroughBreaks, wordStartsIn, wordStartsInShortWord } from "./lineBreaks";

// What a line that fits needs to go through the wrap anyway: a line break, a tab, blanks at its end.
const NEEDS_WRAPPING = /[\n\t]| $/;

/** Whether `wrapText` gives the text back as its one line. */
export const fitsAsWritten = (text: string, width: number) => !NEEDS_WRAPPING.test(text) && columnCount(text) <= width;

// A character that may start or end a piece inside a word: without one, a line breaks at blanks only.
// Ideographs, kana, hangul and their punctuation break between characters; a zero-width space after itself;
// Thai, Lao, Khmer and Myanmar between their words.
const MAY_BREAK_INSIDE = /[-?\u2010\u2012-\u2014\u2026\u2e3a\u2e3b\u200b\u0e00-\u0eff\u1000-\u109f\u1780-\u17ff\u19e0-\u19ff\ua9e0-\ua9ff\uaa60-\uaa7f\u2e80-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe10-\ufe6f\uff00-\uffef\ud82c\ud840-\ud8bf]|[^ ][([{<]/;

/**
 * The words of a line between its blanks: each word's characters, the blanks after them, and where it
 * starts. Blanks at the start of the line make a word with no characters.
 */
function* wordsOf(line: string): Generator<{ word: string; blanks: string; at: number }> {
  const lead = line.length - line.trimStart().length;
  if (lead > 0) yield { word: "", blanks: line.slice(0, lead), at: 0 };
  const pieces = / *[^ ]+ */g;
  pieces.lastIndex = lead;
  for (let match = pieces.exec(line); match !== null; match = pieces.exec(line)) {
    const piece = match[0];
    const end = piece.trimEnd().length;
    // No word starts with a blank: those before it ended the word before.
    yield { word: piece.slice(0, end), blanks: piece.slice(end), at: match.index };
  }
}

/**
 * The pieces of a word between the places it may break inside, in order. `wordStarts` holds where words of
 * the scripts written without blanks start in the line, whose offset `at` the word starts at.
 */
function* piecesInside(word: string, at: number, wordStarts: Set<number> | null): Generator<string> {
  let from = 0;
  // The character a break is decided after: marks and joiners go with the character they follow.
  let base = word.codePointAt(0)!;
  for (let i = 0; i < word.length; ) {
    const c = word.codePointAt(i)!;
    if (!passesThroughBreaks(c)) base = c;
    const next = i + (c > 0xffff ? 2 : 1);
    if (next < word.length && (mayBreakBetween(base, word.codePointAt(next)!) || wordStarts?.has(at + next) === true)) {
      yield word.slice(from, next);
      from = next;
    }
    i = next;
  }
  yield word.slice(from);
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
    // Places one piece of the line (a word, or a part of one between two places it may break) on the row.
    const place = (word: string, wordColumns: number, blanks: string) => {
      let rest = word;
      let restColumns = wordColumns;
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
          return;
        }
        rest = word.slice(from);
        restColumns = columns;
      }
      row += rest + blanks;
      rowColumns += restColumns + blanks.length;
    };
    // Word starts inside runs of the scripts written without blanks: a short word's own (the same words
    // come back all through a script), else found for the whole line at once when a long word first
    // needs them (null when the line has none).
    let lineWordStarts: Set<number> | null | undefined;
    for (const { word, blanks, at } of wordsOf(raw)) {
      const columns = columnCount(word);
      // A word that fits on the row goes there whole, whatever places it may break inside.
      if (rowColumns + columns <= width || !MAY_BREAK_INSIDE.test(word)) {
        place(word, columns, blanks);
        continue;
      }
      const own = wordStartsInShortWord(word);
      if (own === undefined && lineWordStarts === undefined) lineWordStarts = wordStartsIn(raw);
      let piece: string | null = null;
      for (const next of own !== undefined ? piecesInside(word, 0, own) : piecesInside(word, at, lineWordStarts!)) {
        if (piece !== null) place(piece, columnCount(piece), "");
        piece = next;
      }
      place(piece!, columnCount(piece!), blanks);
    }
    // A line that ended on a whole cut piece has nothing left to output.
    if (rowColumns > 0 || out.length === start) endRow();
  }
  return out;
}
