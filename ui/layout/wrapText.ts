const SURROGATE = /[\uD800-\uDFFF]/;
// Blanks a wrapped line loses or changes: at either end, two in a row, or any but a single space.
const NEEDS_CLEANING = /^\s|\s$|\s\s|[^\S ]/;

function lengthOf(text: string): number {
  return SURROGATE.test(text) ? Array.from(text).length : text.length;
}

function cut(word: string, width: number): { pieces: string[]; rest: string } {
  const chars = Array.from(word);
  const pieces: string[] = [];
  let i = 0;
  for (; chars.length - i > width; i += width) pieces.push(chars.slice(i, i + width).join(""));
  // A remainder of exactly `width` characters is a full piece too.
  if (chars.length - i === width) {
    pieces.push(chars.slice(i).join(""));
    return { pieces, rest: "" };
  }
  return { pieces, rest: chars.slice(i).join("") };
}

/** Whether `wrapText` gives the text back as its one line. */
export const fitsAsWritten = (text: string, width: number) => text.length <= width && !NEEDS_CLEANING.test(text);

/**
 * Greedy word wrap at `width` characters. Each input line is trimmed and its blanks collapsed; an empty
 * line gives one empty output line; a word longer than the width is cut into pieces of exactly the width.
 */
export function wrapText(text: string, width: number): string[] {
  // Most lines fit as written: nothing to trim, collapse or split (a script of a million lines would
  // otherwise make several strings and arrays for each of them only to get the line back).
  if (fitsAsWritten(text, width)) return [text];
  const out: string[] = [];
  for (const raw of text.split("\n")) {
    const line = raw.trim().replace(/\s+/g, " ");
    if (line === "") {
      out.push("");
      continue;
    }
    const start = out.length;
    let current = "";
    let currentLength = 0;
    for (let word of line.split(" ")) {
      let wordLength = lengthOf(word);
      if (wordLength > width) {
        if (current !== "") out.push(current);
        const { pieces, rest } = cut(word, width);
        for (const piece of pieces) out.push(piece);
        current = "";
        currentLength = 0;
        word = rest;
        wordLength = lengthOf(rest);
        if (word === "") continue;
      }
      if (current === "") {
        current = word;
        currentLength = wordLength;
      } else if (currentLength + 1 + wordLength <= width) {
        current += " " + word;
        currentLength += 1 + wordLength;
      } else {
        out.push(current);
        current = word;
        currentLength = wordLength;
      }
    }
    // A line that ended on a whole cut piece has nothing left to output.
    if (current !== "" || out.length === start) out.push(current);
  }
  return out;
}
