import { printedEmphasisText } from "../formats/emphasis";
import { noteSpans } from "./model";
/** One line of an element's text after clean-up, with its distance in lines from the token's first line. */
export interface CleanLine {
  text: string;
  offset: number;
}

/**
 * Removes inline notes ("[[…]]", possibly over several lines, never over an empty one) and paired emphasis markers (pairs may span
 * the lines of the element). Lines keep their offset from the first line, so a note that spanned lines
 * still moves the lines after it down in the source. A line that held nothing but notes is dropped: a note
 * takes no room on the page.
 */
export function cleanLines(text: string): CleanLine[] {
  const lines = linesWithoutNotes(text);
  if (!/[*_\\]/.test(text)) return lines;
  const cleaned = removeEmphasis(lines.map((l) => l.text).join("\n")).split("\n");
  return lines.map((l, i) => ({ text: cleaned[i], offset: l.offset }));
}

/**
 * The clean lines one by one, as `cleanLines` gives them: a text without notes or emphasis is walked
 * line by line without an array of its lines (a paragraph may have a million).
 */
export function eachCleanLine(text: string, each: (line: string, offset: number) => void): void {
  if (text.includes("[[") || /[*_\\]/.test(text)) {
    for (const line of cleanLines(text)) each(line.text, line.offset);
    return;
  }
  let offset = 0;
  let at = 0;
  for (let nl = text.indexOf("\n"); nl >= 0; nl = text.indexOf("\n", at)) {
    each(text.slice(at, nl > at && text.charCodeAt(nl - 1) === 0x0d ? nl - 1 : nl), offset++);
    at = nl + 1;
  }
  each(at === 0 ? text : text.slice(at), offset);
}

/**
 * The lines that print, emphasis markers still in them: notes taken out, a line that held nothing but
 * notes dropped. The Final Draft file reads its styled runs from these, so it holds the page's lines.
 */
export function linesWithoutNotes(text: string): CleanLine[] {
  return text.includes("[[") ? withoutNotes(text) : plainLines(text);
}

function plainLines(text: string): CleanLine[] {
  return text.split(/\r?\n/).map((line, offset) => ({ text: line, offset }));
}

/** The lines without their notes (which never continue over an empty line). */
function withoutNotes(text: string): CleanLine[] {
  const out: CleanLine[] = [];
  let current = "";
  let hadNote = false;
  let offset = 0;
  let sourceLine = 0;
  const endLine = () => {
    // A line emptied by its notes disappears; a line that was blank as written stays.
    if (!(hadNote && current.trim() === "")) out.push({ text: current.endsWith("\r") ? current.slice(0, -1) : current, offset });
    current = "";
    hadNote = false;
  };
  let at = 0;
  const spans = noteSpans(text);
  for (let s = 0; s <= spans.length; s++) {
    const [open, close] = s < spans.length ? spans[s] : [text.length, text.length];
    // The plain text up to the next note (or the end), line by line.
    for (let nl = text.indexOf("\n", at); nl >= 0 && nl < open; nl = text.indexOf("\n", at)) {
      current += text.slice(at, nl);
      endLine();
      sourceLine++;
      offset = sourceLine;
      at = nl + 1;
    }
    current += text.slice(at, open);
    if (s === spans.length) break;
    for (let nl = text.indexOf("\n", open); nl >= 0 && nl < close; nl = text.indexOf("\n", nl + 1)) sourceLine++;
    hadNote = true;
    at = close;
  }
  endLine();
  return out;
}

/** The cleaned text with its lines joined by "\n" (offsets dropped). */
export function cleanText(text: string): string {
  return cleanLines(text)
    .map((l) => l.text)
    .join("\n");
}

/**
 * The text as it prints once its emphasis is read: paired markers removed (pairs may span lines), lone
 * markers and markers inside words kept, escapes resolved. The same reading gives the Final Draft runs.
 */
export const removeEmphasis = printedEmphasisText;
