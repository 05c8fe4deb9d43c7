// The text handed to the tokenizer: the writer's text with the blank lines the tokenizer needs around
// headings, cues, sections and synopses that writers often leave out, and with the few shapes the
// tokenizer would misread (or backtrack on without end) rewritten so that it reads what the editor shows.

import { Lexer, rules } from "fountain-js";
import { SCENE_HEADING_PATTERN, classifyLine, createLineState, openBoneyardStart, type LineKind } from "./classifier";
import { isBlankLine, splitLines } from "./lines";

/** The tokenizer backtracks badly on long runs of blanks; longer runs are cut to this length. */
export const MAX_BLANK_RUN = 32;
const LONG_BLANK_RUN = new RegExp(`[^\\S\\r\\n]{${MAX_BLANK_RUN + 1},}`, "g");
const PARENTHETICAL_LINE = /^\s*\(.*\)\s*$/;
const LOWER_CASE = /[a-z]/;
const LYRICS_START = /^\s*~/;
/**
 * Line and paragraph separators: the editor keeps them inside a line, but the tokenizer's "." stops at
 * them, and its title-page expression then backtracks exponentially. Inside a line they are blanks.
 */
const SEPARATORS = /[\u2028\u2029]/g;

/**
 * Stands for a line break inside a note that spans lines, so that the tokenizer keeps the note in one
 * piece (it would otherwise read a "[[" line as a cue, or the note's lines as elements of their own).
 * `restoreTokenText` turns it back into the line break.
 */
const NOTE_BREAK = "\uFDD0";
/** Stands for the value of a title key written without one, so that the title page does not end there. */
const EMPTY_VALUE = "\uFDD1";
const MARKS = /[\uFDD0\uFDD1]/g;

/** Title keys the tokenizer opens a title page with. */
const OPENING_TITLE_KEY = /^\s*(?:title|credit|authors?|source|notes|draft ?date|date|contact|copyright|revisions?):/i;
/** Any key line of a title page, as the tokenizer reads one. */
const TITLE_KEY = /^\s*[\w ]+(?<!\\):([^\S\n]*)(.*)$/;
/** A title value line the tokenizer accepts under its key. */
const INDENTED_VALUE = /^(?: {3}|\t)/;

export function shortenBlankRuns(line: string): string {
  if (line.length <= MAX_BLANK_RUN) return line;
  return line.replace(LONG_BLANK_RUN, (run) => run.slice(0, MAX_BLANK_RUN));
}

/** A line as the tokenizer may see it: separators as blanks, long runs of blanks shortened. */
function tokenizerLine(line: string): string {
  return shortenBlankRuns(line.includes("\u2028") || line.includes("\u2029") ? line.replace(SEPARATORS, " ") : line);
}

/** A token's text with the marks of the preparation taken out again. */
export function restoreTokenText(text: string): string {
  return text.replace(MARKS, (mark) => (mark === NOTE_BREAK ? "\n" : ""));
}

/** Whether any token text may carry a mark of the preparation (cheap test on the prepared lines). */
export function hasPreparationMarks(prepared: readonly string[]): boolean {
  return prepared.some((line) => line.includes(NOTE_BREAK) || line.includes(EMPTY_VALUE));
}

const lexerStatics = Lexer as unknown as { scanIndex?: number };

/**
 * The title page's lines as the tokenizer should read them, from its first line with content up to the
 * first blank line (or the first line the tokenizer cannot take as part of it), or null when the text does not open with a title key. A key written without a value
 * takes the unindented lines below it as its value (they are indented for the tokenizer); a key with no
 * value at all gets an empty one.
 */
function titlePageLines(lines: readonly string[], start: number): string[] | null {
  if (start >= lines.length || !OPENING_TITLE_KEY.test(lines[start])) return null;
  let end = start;
  while (end < lines.length && !isBlankLine(lines[end])) end++;
  const out: string[] = [];
  let openKey = -1;
  // Inside the unindented value lines of a key written without a value.
  let valueRun = false;
  const closeKey = () => {
    if (openKey >= 0) out[openKey] += EMPTY_VALUE;
    openKey = -1;
  };
  for (let i = start; i < end; i++) {
    const line = tokenizerLine(lines[i]);
    const key = TITLE_KEY.exec(line);
    if (key) {
      closeKey();
      valueRun = false;
      if (key[2].trim() === "") openKey = out.length;
      out.push(line);
    } else if (INDENTED_VALUE.test(line)) {
      openKey = -1;
      valueRun = false;
      out.push(line);
    } else if (openKey >= 0 || valueRun) {
      openKey = -1;
      valueRun = true;
      out.push(`   ${line.trimStart()}`);
    } else {
      // The tokenizer ends the title page here; the rest of the block is body text.
      break;
    }
  }
  closeKey();
  return out;
}

/**
 * Number of lines from `start` that the tokenizer reads as the title page, given those lines as prepared.
 * Blank lines must not be inserted there: they would end the title page early.
 */
function titlePageLength(title: readonly string[]): number {
  const head = title.join("\n");
  if (!rules.title_page.test(head)) return 0;
  lexerStatics.scanIndex = 0;
  Lexer.tokenizeTitlePage(head);
  const covered = head.slice(0, lexerStatics.scanIndex ?? 0);
  if (covered === "") return 0;
  const breaks = covered.split("\n").length - 1;
  return covered.endsWith("\n") ? breaks : breaks + 1;
}

/**
 * For each line, whether its line break lies inside a note ("[[" … "]]") that closes further down in the
 * same paragraph. A note never spans a blank line, a boneyard mark, or the open boneyard at the end.
 */
function breaksInsideNotes(lines: readonly string[], from: number, to: number): boolean[] {
  const joined = new Array<boolean>(lines.length).fill(false);
  let openAt = -1;
  for (let i = from; i < to; i++) {
    const line = lines[i];
    if (isBlankLine(line) || line.includes("/*") || line.includes("*/")) {
      openAt = -1;
      continue;
    }
    if (openAt < 0 && !line.includes("[[")) continue;
    let at = 0;
    let open = openAt >= 0;
    for (;;) {
      if (!open) {
        const start = line.indexOf("[[", at);
        if (start < 0) break;
        open = true;
        at = start + 2;
      }
      const end = line.indexOf("]]", at);
      if (end < 0) break;
      if (openAt >= 0) {
        for (let k = openAt; k < i; k++) joined[k] = true;
        openAt = -1;
      }
      open = false;
      at = end + 2;
    }
    if (open && openAt < 0) openAt = i;
  }
  return joined;
}

export function prepareForTokenizer(text: string): string {
  const lines = splitLines(text);
  const state = createLineState();
  return prepareLines(
    lines,
    lines.map((line) => classifyLine(line, state)),
  ).join("\n");
}

/** A line in capitals: it has a cased letter and no lower-case one. */
function isUpperCase(line: string): boolean {
  return !LOWER_CASE.test(line) && line === line.toUpperCase() && line !== line.toLowerCase();
}

interface Piece {
  /** The line as the tokenizer gets it (a note over several lines is one piece). */
  text: string;
  /** The classifier's kind of its first line. */
  kind: LineKind;
}

/**
 * The lines of the prepared text, from lines already classified line by line (`classifyLine` with one
 * fresh state).
 */
export function prepareLines(lines: readonly string[], kinds: readonly LineKind[]): string[] {
  let first = 0;
  while (first < lines.length && isBlankLine(lines[first])) first++;
  const out: string[] = [];
  for (let i = 0; i < first; i++) out.push(tokenizerLine(lines[i]));

  let bodyStart = first;
  const title = titlePageLines(lines, first);
  if (title) {
    const length = titlePageLength(title);
    for (let i = 0; i < length; i++) out.push(title[i]);
    bodyStart = first + length;
  }

  // What the editor greys out as a boneyard that is never closed is never printed either.
  const openBoneyard = openBoneyardStart(lines);
  const bodyEnd = openBoneyard >= bodyStart ? openBoneyard : lines.length;

  const joined = breaksInsideNotes(lines, bodyStart, bodyEnd);
  const pieces: Piece[] = [];
  for (let i = bodyStart; i < bodyEnd; i++) {
    let text = tokenizerLine(lines[i]);
    const kind = kinds[i];
    while (joined[i] && i + 1 < bodyEnd) text += NOTE_BREAK + tokenizerLine(lines[++i]);
    pieces.push({ text, kind });
  }

  const blank = (p: Piece | undefined) => p === undefined || isBlankLine(p.text);
  // Sections and synopses (page breaks among them) stand alone for the tokenizer, as the editor shows them.
  const standsAlone = (p: Piece) => p.kind === "section" || p.kind === "synopsis";
  const lineBefore: Piece | undefined =
    bodyStart > 0 ? { text: tokenizerLine(lines[bodyStart - 1]), kind: kinds[bodyStart - 1] } : undefined;
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    const previous = i > 0 ? pieces[i - 1] : lineBefore;
    const next = pieces[i + 1];
    const isHeading = SCENE_HEADING_PATTERN.test(piece.text);
    if (
      !blank(previous) &&
      !blank(piece) &&
      (standsAlone(piece) ||
        standsAlone(previous!) ||
        (piece.kind !== "dialogue" &&
          !isHeading &&
          LOWER_CASE.test(previous!.text) &&
          isUpperCase(piece.text) &&
          !LYRICS_START.test(piece.text)))
    ) {
      out.push("");
    }
    out.push(piece.text);
    if (isHeading && !blank(next) && !PARENTHETICAL_LINE.test(next!.text) && LOWER_CASE.test(next!.text)) out.push("");
  }
  return out;
}
