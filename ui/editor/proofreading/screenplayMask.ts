/**
 * The copy of the script that the spelling engine reads: the title page, cues, notes, boneyard and
 * Fountain markup are blanked out, character for character, so every offset the engine reports is an
 * offset into the editor's text.
 */
import { classifyLine, createLineState } from "../textModel";

const TITLE_KEY = /^[A-Za-z][A-Za-z0-9 ]*:/;
const HIDDEN_KINDS = new Set(["character", "note", "boneyard"]);
const MARKUP = /[*_\\]/g;
const LEADING_MARKUP = new Set(["!", "~", ".", "@", ">"]);

/** Every character but the line breaks becomes a blank. */
function blank(text: string): string {
  return text.replace(/[^\r\n]/g, " ");
}

/** Blanks "[[…]]" notes, which may run across lines; answers the masked line and whether a note is open. */
function blankNotes(line: string, insideNote: boolean): [string, boolean] {
  let out = "";
  let at = 0;
  while (at < line.length) {
    if (insideNote) {
      const close = line.indexOf("]]", at);
      const end = close < 0 ? line.length : close + 2;
      out += blank(line.slice(at, end));
      at = end;
      insideNote = close < 0;
    } else {
      const open = line.indexOf("[[", at);
      const end = open < 0 ? line.length : open;
      out += line.slice(at, end);
      at = end;
      insideNote = open >= 0;
    }
  }
  return [out, insideNote];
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
  const state = createLineState();
  let titleBlockOpen = true;
  let titlePage = false;
  let insideNote = false;
  let out = "";
  for (const withBreak of lines) {
    const breakLength = withBreak.endsWith("\r\n") ? 2 : withBreak.endsWith("\n") ? 1 : 0;
    const line = withBreak.slice(0, withBreak.length - breakLength);
    const lineBreak = withBreak.slice(withBreak.length - breakLength);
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
    const kind = classifyLine(line, state);
    const [withoutNotes, stillInNote] = blankNotes(line, insideNote);
    insideNote = stillInNote;
    out += (HIDDEN_KINDS.has(kind) ? blank(line) : blankMarkup(withoutNotes)) + lineBreak;
  }
  return out;
}
