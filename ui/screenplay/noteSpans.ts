// Where the inline notes of a text are: a "[[" with the first "]]" after it, as long as no empty line
// comes between them (a note does not continue over an empty line, but does over a line of exactly two
// spaces, which is how Fountain keeps a blank line inside a note), nor a cut line's stand-in. An
// unclosed "[[" is text.

/**
 * What a line cut out inside a paragraph stands as in a token's text: a paragraph separator and an empty
 * note. The note takes no room on the page, and the line keeps the lines after it in their place; the
 * separator ends the notes' paragraph there, as the cut line does in the editor, so that a "[[" left open
 * above never pairs with the note's "]]". No token text holds a paragraph separator of the writer's (the
 * tokenizer is given blanks for them), so no line of the script is read as this one.
 */
export const CUT_LINE_TEXT = "\u2029[[]]";

/**
 * An empty line: a line break (CRLF, a lone CR or LF, as the editor reads them) followed by a line of
 * nothing but blanks, other than Fountain's two spaces that keep a note going, or by a cut line's
 * stand-in, and the next line break or the end.
 */
const EMPTY_LINE = /(?:\r\n|\r(?!\n)|\n)(?:(?! {2}(?:\r|\n|$))[^\S\r\n]*|\u2029\[\[\]\])(?:\r|\n|$)/g;

/**
 * The [start, end) offsets of the notes of a text, brackets included, in order. Linear in the text: once
 * the first "]]" after a "[[" lies beyond the next empty line, no "[[" before that empty line can close.
 */
export function noteSpans(text: string): Array<[number, number]> {
  const spans: Array<[number, number]> = [];
  if (!text.includes("[[")) return spans;
  const emptyLine = new RegExp(EMPTY_LINE.source, "g");
  // The end of the current paragraph and the first "]]" after the last "[[", each found once.
  let paragraphEnd = -1;
  let close = -1;
  let at = 0;
  for (;;) {
    const open = text.indexOf("[[", at);
    if (open < 0) break;
    if (close < open + 2) close = text.indexOf("]]", open + 2);
    if (close < 0) break;
    if (paragraphEnd < open) {
      emptyLine.lastIndex = open;
      const found = emptyLine.exec(text);
      paragraphEnd = found ? found.index : text.length;
    }
    if (close < paragraphEnd) {
      spans.push([open, close + 2]);
      at = close + 2;
    } else {
      at = paragraphEnd + 1;
    }
  }
  return spans;
}

/** The text without its notes. */
export function withoutNoteSpans(text: string): string {
  const spans = noteSpans(text);
  if (spans.length === 0) return text;
  let out = "";
  let from = 0;
  for (const [start, end] of spans) {
    out += text.slice(from, start);
    from = end;
  }
  return out + text.slice(from);
}
