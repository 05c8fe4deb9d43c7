// Which lines open a script as its title page. The editor styles these lines as the title page and the
// tokenizer is given exactly these lines as one, so a line is title page in both or in neither.

import { Lexer, rules } from "fountain-js";
import { isBlankLine } from "./lines";

/** Stands for the value of a title key written without one, so that the title page does not end there. */
export const EMPTY_VALUE = "\uFDD1";

/** Title keys that open a title page (a blank before the colon, "Title : X", is still the key). */
const OPENING_TITLE_KEY = /^\s*(?:title|credit|authors?|source|notes|draft ?date|date|contact|copyright|revisions?)\s*:/i;
/** Any key line of a title page, as the tokenizer reads one. */
const TITLE_KEY = /^(\s*[\w ]*?\w)[^\S\n]*(?<!\\):([^\S\n]*)(.*)$/;
/** A title value line the tokenizer accepts under its key. */
const INDENTED_VALUE = /^(?: {3}|\t)/;

const lexerStatics = Lexer as unknown as { scanIndex?: number };

export interface TitlePage {
  /** The first line of the title page (blank lines may stand before it). */
  start: number;
  /** Its lines as the tokenizer is given them; as many as the title page has. */
  lines: string[];
}

/**
 * Where a line-by-line reading stands in the title page: before it (only empty and cut lines so far, so
 * one may still begin), inside it (after a key with its value or a value indented under one, after a key
 * written without a value, or inside the unindented value lines below such a key), or past it.
 */
export const TITLE_MAY_BEGIN = 0;
export const TITLE_AFTER_VALUE = 1;
export const TITLE_AFTER_EMPTY_KEY = 2;
export const TITLE_IN_VALUE_RUN = 3;
export const TITLE_PAST = 4;
export type TitlePhase = 0 | 1 | 2 | 3 | 4;

/** Whether a line read in this phase (the one `titleStep` gives for it) is a line of the title page. */
export function isTitlePhase(phase: TitlePhase): boolean {
  return phase === TITLE_AFTER_VALUE || phase === TITLE_AFTER_EMPTY_KEY || phase === TITLE_IN_VALUE_RUN;
}

/**
 * The phase after a line, from the phase before it: the one reading of where a title page begins and
 * ends, for the editor's kinds (line by line) and the print (`readTitlePage`). Empty lines and cut lines
 * (a line that begins with "/*") before the title page leave it free to begin; the title page opens at a
 * title key and ends at the first empty or cut line, or at the first line that is neither a key, nor a
 * value indented under one, nor a value below a key written without one.
 */
export function titleStep(line: string, phase: TitlePhase): TitlePhase {
  if (phase === TITLE_PAST) return phase;
  const cut = line.trimStart().startsWith("/*");
  if (phase === TITLE_MAY_BEGIN) {
    if (isBlankLine(line) || cut) return phase;
    if (!OPENING_TITLE_KEY.test(line)) return TITLE_PAST;
  } else if (isBlankLine(line) || cut) {
    return TITLE_PAST;
  }
  const key = TITLE_KEY.exec(line);
  if (key) return key[3].trim() === "" ? TITLE_AFTER_EMPTY_KEY : TITLE_AFTER_VALUE;
  if (INDENTED_VALUE.test(line)) return TITLE_AFTER_VALUE;
  return phase === TITLE_AFTER_EMPTY_KEY || phase === TITLE_IN_VALUE_RUN ? TITLE_IN_VALUE_RUN : TITLE_PAST;
}

/**
 * The title page at the start of the lines (empty lines and cut lines may stand before it), or null when
 * the script does not open with a title key; its extent is `titleStep`'s. `prepare` turns each line into
 * the form the tokenizer reads (default: as written).
 */
export function readTitlePage(lines: readonly string[], prepare: (line: string) => string = (line) => line): TitlePage | null {
  return readTitlePageAt((i) => lines[i], lines.length, prepare);
}

/** As `readTitlePage`, reading line `i` of `count` lines with `lineAt` (only the lines it needs). */
export function readTitlePageAt(
  lineAt: (index: number) => string,
  count: number,
  prepare: (line: string) => string = (line) => line,
): TitlePage | null {
  let phase: TitlePhase = TITLE_MAY_BEGIN;
  // A boneyard opened before the title page and still open: its lines are cut, whatever they hold.
  let cutOpen = false;
  let start = 0;
  for (; start < count; start++) {
    const line = lineAt(start);
    if (cutOpen) {
      if (line.includes("*/")) cutOpen = false;
      continue;
    }
    phase = titleStep(line, phase);
    if (phase !== TITLE_MAY_BEGIN) break;
    const left = line.trimStart();
    if (left.startsWith("/*")) cutOpen = left.indexOf("*/", 2) < 0;
  }
  if (!isTitlePhase(phase)) return null;
  const out: string[] = [];
  let openKey = -1;
  const closeKey = () => {
    if (openKey >= 0) out[openKey] += EMPTY_VALUE;
    openKey = -1;
  };
  for (let i = start; i < count && isTitlePhase(phase); phase = i + 1 < count ? titleStep(lineAt(i + 1), phase) : TITLE_PAST, i++) {
    const line = prepare(lineAt(i));
    const key = phase === TITLE_IN_VALUE_RUN ? null : TITLE_KEY.exec(line);
    if (key) {
      closeKey();
      if (key[3].trim() === "") openKey = out.length;
      // The tokenizer opens a title page only at a key written right before its colon.
      out.push(`${key[1]}:${key[2]}${key[3]}`);
    } else if (phase === TITLE_IN_VALUE_RUN) {
      openKey = -1;
      out.push(`   ${line.trimStart()}`);
    } else {
      openKey = -1;
      out.push(line);
    }
  }
  closeKey();
  const length = tokenizedLength(out);
  return length > 0 ? { start, lines: out.slice(0, length) } : null;
}

/** Number of the given title lines that the tokenizer reads as the title page. */
function tokenizedLength(title: readonly string[]): number {
  const head = title.join("\n");
  if (!rules.title_page.test(head)) return 0;
  lexerStatics.scanIndex = 0;
  Lexer.tokenizeTitlePage(head);
  const covered = head.slice(0, lexerStatics.scanIndex ?? 0);
  if (covered === "") return 0;
  const breaks = covered.split("\n").length - 1;
  return covered.endsWith("\n") ? breaks : breaks + 1;
}
