// Finds the line of the script text on which each token's text begins.

import { classifyDocument, type LineKind } from "./classifier";
import { splitLines } from "./lines";
import { readTitlePage } from "./titlePage";
import { copyToken } from "./tokenCopy";
import type { ScriptToken } from "./types";

const UNLOCATED_TYPES = new Set([
  "dialogue_begin",
  "dialogue_end",
  "dual_dialogue_begin",
  "dual_dialogue_end",
  "spaces",
  "boneyard",
  "page_break",
  "note",
  "synopsis",
  "section",
]);

const EMPHASIS = /\\([*_])|[*_]+/g;
const SCENE_NUMBER = /\s*#[\w.-]+#$/;
const LOOSE_WHITE_SPACE = /\s\s|[^\S ]/;
const FORCING_MARKS = /^[.!@~>][.!@~>\s]*/;

/** A line's text without its markup, so that a line and the token made from it compare equal. */
export function matchKey(text: string): string {
  let key = text;
  if (key.includes("[[")) key = removeNotes(key);
  if (key.includes("*") || key.includes("_")) {
    // An escaped marker keeps its character; every other run goes. A line of nothing but markers
    // ("* * *") keeps them: it prints them, and is found by them.
    const bare = key.replace(EMPHASIS, "$1");
    if (bare.trim() !== "") key = bare;
  }
  key = key.trim();
  if (key === "") return key;
  // The marks that force a kind, as many as stand there: the print keeps all but the one that forces
  // ("!!She waits." prints "!She waits."), so a line and its token agree only without any of them.
  if (FORCING_MARKS.test(key)) {
    const bare = key.replace(FORCING_MARKS, "");
    if (bare !== "") key = bare;
  }
  const last = key[key.length - 1];
  if (last === "<" || last === "^") key = key.slice(0, -1).trimEnd();
  if (key.endsWith("#")) key = key.replace(SCENE_NUMBER, "");
  if (LOOSE_WHITE_SPACE.test(key)) key = key.replace(/\s+/g, " ").trim();
  return key.toUpperCase();
}

/**
 * The text without its notes: each "[[" up to the first "]]" after it. Once no "]]" follows, no later
 * "[[" can close either, so the text is walked once.
 */
function removeNotes(text: string): string {
  let out = "";
  let at = 0;
  for (;;) {
    const open = text.indexOf("[[", at);
    const close = open >= 0 ? text.indexOf("]]", open + 2) : -1;
    if (close < 0) return out + text.slice(at);
    out += text.slice(at, open);
    at = close + 2;
  }
}

/**
 * The match key of each line as the tokenizer's input is written from the editor's reading: a line the
 * editor shows as a boneyard (a cut line) or as a note prints nothing, so it has no key; every other line
 * is keyed as written, boneyard marks inside it being text. Keys are made when asked for: a script of a million lines
 * is not copied into a second list of keys.
 */
class LineKeys {
  /** The first line of the script's body: the title page's lines above it are no token's. */
  readonly bodyStart: number;

  constructor(
    private readonly lines: readonly string[],
    private readonly kinds: readonly LineKind[],
  ) {
    const title = readTitlePage(lines);
    this.bodyStart = title ? title.start + title.lines.length : 0;
  }

  get length(): number {
    return this.lines.length;
  }

  /**
   * Lines the editor shows as cut, or inside a note opened on a line above, print nothing: no token text
   * is found on them (a note's opening line still holds the start of a note-led paragraph's text).
   */
  private hidden(index: number): boolean {
    const kind = this.kinds[index];
    return index < this.bodyStart || kind === "boneyard" || (kind === "note" && !NOTE_OPENING.test(this.lines[index]));
  }

  key(index: number): string {
    return this.hidden(index) ? "" : matchKey(this.lines[index]);
  }

  /** Whether the line is written exactly as `text` from `start` to `end`: its key is then that text's. */
  isWrittenAs(index: number, text: string, start: number, end: number): boolean {
    const line = this.lines[index];
    return !this.hidden(index) && line.length === end - start && text.startsWith(line, start);
  }
}

/**
 * Finds the first line at or after a position with a given key. The line is nearly always a few lines
 * ahead, so those are looked at first; an index of every key, built on the first miss, keeps the search
 * linear over the whole script when tokens are not found.
 */
class KeySearch {
  private lines: Map<string, number[]> | null = null;
  private readonly cursors = new Map<string, number>();

  constructor(private readonly keys: LineKeys) {}

  /** First line at or after `from` with this key, or -1. `from` never decreases between calls. */
  find(key: string, from: number): number {
    const end = Math.min(from + NEAR_LINES, this.keys.length);
    for (let line = from; line < end; line++) if (this.keys.key(line) === key) return line;
    const list = this.index().get(key);
    if (!list) return -1;
    let cursor = this.cursors.get(key) ?? 0;
    while (cursor < list.length && list[cursor] < from) cursor++;
    this.cursors.set(key, cursor);
    return cursor < list.length ? list[cursor] : -1;
  }

  private index(): Map<string, number[]> {
    if (this.lines) return this.lines;
    const lines = new Map<string, number[]>();
    for (let index = 0; index < this.keys.length; index++) {
      const key = this.keys.key(index);
      if (key === "") continue;
      const list = lines.get(key);
      if (list) list.push(index);
      else lines.set(key, [index]);
    }
    return (this.lines = lines);
  }
}

const NEAR_LINES = 8;
/** The start of a line that opens a note. */
const NOTE_OPENING = /^\s*(?:\[\[|\/\/|note:)/;

export function mapTokenSourceLines(text: string, tokens: readonly ScriptToken[]): ScriptToken[] {
  const copies = tokens.map(copyToken);
  const lines = splitLines(text);
  locateTokens(lines, copies, classifyDocument(lines));
  return copies;
}

/**
 * Sets `source_line` on the tokens themselves, searching the given script lines forward (`kinds`: the
 * editor's reading of the lines).
 */
export function locateTokens(lines: readonly string[], tokens: ScriptToken[], kinds: readonly LineKind[]): void {
  const keys = new LineKeys(lines, kinds);
  const search = new KeySearch(keys);
  let position = keys.bodyStart;
  for (const token of tokens) {
    if (UNLOCATED_TYPES.has(token.type) || token.is_title) continue;
    const body = token.text ?? token.transition ?? "";
    // The token's own lines are keyed one at a time as they are matched: a paragraph of a million
    // lines is not split into a second copy of the script's lines.
    let end = body.indexOf("\n");
    let first = matchKey(end < 0 ? body : body.slice(0, end));
    // Lines of nothing but notes at the top of a token (a note on the first line of a speech) are
    // found through the first line with text: the token begins that many lines above it.
    let above = 0;
    while (first === "" && end >= 0) {
      const start = end + 1;
      end = body.indexOf("\n", start);
      first = matchKey(body.slice(start, end < 0 ? body.length : end));
      above++;
    }
    if (first === "") continue;
    const found = search.find(first, position + above);
    if (found < 0) continue;
    const line = found - above;
    let last = found;
    while (end >= 0 && last + 1 < keys.length) {
      const start = end + 1;
      end = body.indexOf("\n", start);
      const stop = end < 0 ? body.length : end;
      if (!keys.isWrittenAs(last + 1, body, start, stop) && keys.key(last + 1) !== matchKey(body.slice(start, stop))) break;
      last++;
    }
    position = last + 1;
    token.source_line = line;
  }
}
