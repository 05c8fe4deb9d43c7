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
 * The title page at the start of the lines, or null when the text does not open with a title key. It runs
 * from the first line with content up to the first blank line, or up to the first line that is neither a
 * key, nor a value indented under one, nor a value below a key written without one: the script's body
 * starts there. `prepare` turns each line into the form the tokenizer reads (default: as written).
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
  let start = 0;
  while (start < count && isBlankLine(lineAt(start))) start++;
  if (start >= count || !OPENING_TITLE_KEY.test(lineAt(start))) return null;
  const out: string[] = [];
  let openKey = -1;
  // Inside the unindented value lines of a key written without a value.
  let valueRun = false;
  const closeKey = () => {
    if (openKey >= 0) out[openKey] += EMPTY_VALUE;
    openKey = -1;
  };
  for (let i = start; i < count && !isBlankLine(lineAt(i)); i++) {
    const line = prepare(lineAt(i));
    const key = TITLE_KEY.exec(line);
    if (key) {
      closeKey();
      valueRun = false;
      if (key[3].trim() === "") openKey = out.length;
      // The tokenizer opens a title page only at a key written right before its colon.
      out.push(`${key[1]}:${key[2]}${key[3]}`);
    } else if (INDENTED_VALUE.test(line)) {
      openKey = -1;
      valueRun = false;
      out.push(line);
    } else if (openKey >= 0 || valueRun) {
      openKey = -1;
      valueRun = true;
      out.push(`   ${line.trimStart()}`);
    } else {
      break;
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
