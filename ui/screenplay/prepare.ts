// The text handed to the tokenizer: the writer's text with the blank lines the tokenizer needs around
// headings and cues that writers often leave out.

import { Lexer, rules } from "fountain-js";
import { SCENE_HEADING_PATTERN, classifyLine, createLineState, type LineKind } from "./classifier";
import { isBlankLine, splitLines } from "./lines";

/** The tokenizer backtracks badly on long runs of blanks; longer runs are cut to this length. */
export const MAX_BLANK_RUN = 32;
const LONG_BLANK_RUN = new RegExp(`[^\\S\\r\\n]{${MAX_BLANK_RUN + 1},}`, "g");
const PARENTHETICAL_LINE = /^\s*\(.*\)\s*$/;
const LOWER_CASE = /[a-z]/;
const LYRICS_START = /^\s*~/;

export function shortenBlankRuns(line: string): string {
  if (line.length <= MAX_BLANK_RUN) return line;
  return line.replace(LONG_BLANK_RUN, (run) => run.slice(0, MAX_BLANK_RUN));
}

const lexerStatics = Lexer as unknown as { scanIndex?: number };

/**
 * Number of leading lines that the tokenizer reads as the title page, or 0 when the text does not open
 * with a title key. Blank lines must not be inserted there: they would end the title page early.
 */
function titlePageLength(lines: readonly string[]): number {
  let end = 0;
  while (end < lines.length && isBlankLine(lines[end])) end++;
  if (end === lines.length) return 0;
  // A title page never reaches past its first blank line.
  while (end < lines.length && !isBlankLine(lines[end])) end++;
  const head = lines.slice(0, end).map(shortenBlankRuns).join("\n");
  if (!rules.title_page.test(head)) return 0;
  lexerStatics.scanIndex = 0;
  Lexer.tokenizeTitlePage(head);
  const covered = head.slice(0, lexerStatics.scanIndex ?? 0);
  if (covered === "") return 0;
  const breaks = covered.split("\n").length - 1;
  return covered.endsWith("\n") ? breaks : breaks + 1;
}

export function prepareForTokenizer(text: string): string {
  const lines = splitLines(text);
  const state = createLineState();
  return prepareLines(
    lines,
    lines.map((line) => classifyLine(line, state)),
  ).join("\n");
}

/** A line that contains a-z differs from its upper-case form; only others need the full comparison. */
function isUpperCase(line: string): boolean {
  return !LOWER_CASE.test(line) && line === line.toUpperCase();
}

/**
 * The lines of the prepared text, from lines already classified line by line (`classifyLine` with one
 * fresh state).
 */
export function prepareLines(lines: readonly string[], kinds: readonly LineKind[]): string[] {
  const titleEnd = titlePageLength(lines);
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const inTitlePage = i < titleEnd;
    const isHeading = SCENE_HEADING_PATTERN.test(line);
    if (
      !inTitlePage &&
      i > 0 &&
      kinds[i] !== "dialogue" &&
      !isHeading &&
      !isBlankLine(line) &&
      LOWER_CASE.test(lines[i - 1]) &&
      isUpperCase(line) &&
      !LYRICS_START.test(line)
    ) {
      out.push("");
    }
    out.push(shortenBlankRuns(line));
    const next = lines[i + 1];
    if (
      !inTitlePage &&
      isHeading &&
      next !== undefined &&
      !isBlankLine(next) &&
      !PARENTHETICAL_LINE.test(next) &&
      LOWER_CASE.test(next)
    ) {
      out.push("");
    }
  }
  return out;
}
