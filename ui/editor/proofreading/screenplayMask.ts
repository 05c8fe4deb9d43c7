/**
 * The copy of the script that the spelling engine reads: the title page, cues, notes, boneyard and
 * Fountain markup are blanked out, character for character, so every offset the engine reports is an
 * offset into the editor's text.
 */
import { lineByLine, noteSpans } from "../textModel";

const TITLE_KEY = /^[A-Za-z][A-Za-z0-9 ]*:/;
const HIDDEN_KINDS = new Set(["character", "note", "boneyard"]);
const MARKUP = /[*_\\]/g;
const LEADING_MARKUP = new Set(["!", "~", ".", "@", ">"]);

/** Every character but the line breaks becomes a blank. */
function blank(text: string): string {
  return text.replace(/[^\r\n]/g, " ");
}

/**
 * Blanks the parts of the notes (`spans`, offsets into the whole text, from `next` on) that fall on a line
 * starting at `lineStart`; answers the line and the index of the first span that reaches past it.
 */
function blankNotes(line: string, lineStart: number, spans: ReadonlyArray<[number, number]>, next: number): [string, number] {
  const lineEnd = lineStart + line.length;
  let out = "";
  let at = 0;
  let s = next;
  while (s < spans.length && spans[s][1] <= lineStart) s++;
  for (; s < spans.length && spans[s][0] < lineEnd; s++) {
    const start = Math.max(spans[s][0] - lineStart, at);
    const end = Math.min(spans[s][1] - lineStart, line.length);
    out += line.slice(at, start) + blank(line.slice(start, end));
    at = end;
    if (spans[s][1] > lineEnd) break;
  }
  return [out + line.slice(at), s];
}

function blankMarkup(line: string): string {
  const chars = line.replace(MARKUP, " ").split("");
  const first = chars.findIndex((ch) => ch.trim() !== "");
  if (first >= 0 && LEADING_MARKUP.has(chars[first])) chars[first] = " ";
  let last = chars.length - 1;
  while (last >= 0 && (chars[last] === "\r" || chars[last].trim() === "")) last--;
  if (last >= 0 && chars[last] === "<") chars[last] = " ";
  return chars.join("");
}

export function maskForProofreading(text: string): string {
  const lines = text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
  const breakLengthOf = (withBreak: string) => (withBreak.endsWith("\r\n") ? 2 : withBreak.endsWith("\n") ? 1 : 0);
  // A "[[" is a note only where its "]]" follows before the next empty line: each line is read knowing
  // the lines below it.
  const kindOf = lineByLine(lines.map((withBreak) => withBreak.slice(0, withBreak.length - breakLengthOf(withBreak))));
  let titleBlockOpen = true;
  let titlePage = false;
  // Notes close within their paragraph: a "[[" with no "]]" before the next empty line is text.
  const spans = noteSpans(text);
  let nextSpan = 0;
  let lineStart = 0;
  let out = "";
  for (let index = 0; index < lines.length; index++) {
    const withBreak = lines[index];
    const breakLength = breakLengthOf(withBreak);
    const line = withBreak.slice(0, withBreak.length - breakLength);
    const lineBreak = withBreak.slice(withBreak.length - breakLength);
    const start = lineStart;
    lineStart += withBreak.length;
    if (titleBlockOpen) {
      const trimmed = line.trim();
      if (trimmed === "") {
        titleBlockOpen = false;
      } else if (TITLE_KEY.test(trimmed)) {
        titlePage = true;
        out += blank(line) + lineBreak;
        continue;
      } else if (titlePage) {
        out += blank(line) + lineBreak;
        continue;
      } else {
        titleBlockOpen = false;
      }
    }
    const kind = kindOf(index);
    const [withoutNotes, following] = blankNotes(line, start, spans, nextSpan);
    nextSpan = following;
    out += (HIDDEN_KINDS.has(kind) ? blank(line) : blankMarkup(withoutNotes)) + lineBreak;
  }
  return out;
}
