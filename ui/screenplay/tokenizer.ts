// Runs fountain-js over prepared text. The library's whole-document pass grows far worse than linearly
// with the script's length, so the text is cut into chunks at every place where the library's own result
// cannot change (between blank-line-separated pieces, with care for boneyards), each chunk is parsed on
// its own (last to first, threading the state the library carries between pieces) and unchanged chunks
// are taken from a cache. Only the first chunk may open with a title page, as only the whole text's start
// can. The result equals one parse of the whole text.

import { Lexer, rules } from "fountain-js";
import { copyToken } from "./tokenCopy";
import type { ScriptToken } from "./types";

/** State the library carries from one blank-line-separated piece to the one before it. */
interface LexerState {
  /** The piece after this one was the right half of a dual-dialogue pair. */
  dual: boolean;
  /** `lastIndex` of the library's global blank-line rule, which its tests leave behind. */
  blankIndex: number;
}

interface ChunkResult {
  /** The library's own token objects: shared by every parse that reuses the chunk, so never handed out. */
  tokens: readonly ScriptToken[];
  after: LexerState;
}

/**
 * Results by carried state, then by chunk text. Chunk texts are joined from lines, so each is a string of
 * its own: a slice of the whole script as key would keep every old script alive.
 */
type ChunkCache = Map<string, Map<string, ChunkResult>>;

const lexerStatics = Lexer as unknown as { lastLineWasDualDialogue?: boolean; scanIndex?: number };
const FRESH_STATE: LexerState = { dual: false, blankIndex: 0 };
const NON_BLANK = /\S/;

/** Older chunk results kept besides those of the latest text, for undo and alternating edits. */
const SPARE_CACHE_ENTRIES = 2048;
let chunkCache: ChunkCache = new Map();
let chunkCacheSize = 0;

/** Marks the line put between a cue and a sung first line; its empty speech is dropped again. */
const LYRICS_GUARD = "\uE000";

/** The library appends a request to file an issue at its project page; the writer never sees it. */
export function cleanTokenizerMessage(message: string): string {
  return message.replace(/\s*Please submit an issue to\s+\S+/g, "").trim();
}

/**
 * The library's lexer over a text. `stripped` is true for a text whose boneyards are already taken out:
 * stripping again could join what is left around a boneyard ("/" and "* b *\/") into a new one.
 * `opening` is true for the text's first chunk, the only place where a title page can begin: a later
 * chunk that opens with a title key (once a boneyard before it is stripped, say) is script body.
 */
function runLibrary(text: string, state: LexerState, opening: boolean, stripped = false): ChunkResult {
  lexerStatics.lastLineWasDualDialogue = state.dual;
  rules.blank_lines.lastIndex = state.blankIndex;
  // The library's parse renders HTML for every token besides; only its lexer's tokens are wanted here,
  // and they are exactly the tokens its parse returns.
  const [titlePage, body] = opening && !stripped ? Lexer.tokenize(text) : tokenizeStripped(text, opening, stripped);
  const tokens: ScriptToken[] = titlePage.length > 0 ? [...titlePage, ...body] : body;
  return { tokens, after: { dual: !!lexerStatics.lastLineWasDualDialogue, blankIndex: rules.blank_lines.lastIndex } };
}

/** What the library's `tokenize` does, with or without its title page and its stripping of boneyards. */
function tokenizeStripped(text: string, opening: boolean, stripped: boolean): [ScriptToken[], ScriptToken[]] {
  const source = stripped ? text : text.replace(rules.boneyard, Lexer.boneyardStripper).replace(/\r\n|\r/g, "\n");
  lexerStatics.scanIndex = 0;
  const titlePage = opening ? (Lexer.tokenizeTitlePage(source) as ScriptToken[]) : [];
  const body = Lexer.tokenizeScript(source.substring(opening ? (lexerStatics.scanIndex ?? 0) : 0)) as ScriptToken[];
  return [titlePage, body];
}

/**
 * The library fails on a cue whose first spoken line is a lyrics line (it looks for the previous part of
 * the speech). Puts a guard line under each such cue, the way the library itself would see the pieces.
 */
function guardSungFirstLines(text: string, opening: boolean): string {
  const source = text.replace(rules.boneyard, Lexer.boneyardStripper).replace(/\r\n|\r/g, "\n");
  lexerStatics.scanIndex = 0;
  if (opening) Lexer.tokenizeTitlePage(source);
  const start = opening ? (lexerStatics.scanIndex ?? 0) : 0;
  const body = source.slice(start);
  const separator = new RegExp(rules.blank_lines.source, "g");
  let out = source.slice(0, start);
  let pieceStart = 0;
  const guardPiece = (piece: string): string => {
    if (/^[^\S\n]*(?:\n|$)/.test(piece) || rules.scene_heading.test(piece)) return piece;
    if (rules.centered.test(piece) || rules.transition.test(piece)) return piece;
    const match = piece.match(rules.dialogue);
    if (!match) return piece;
    const firstPart = match[3].split("\n").find((part) => part.length > 0) ?? "";
    if (rules.line_break.test(firstPart) || !rules.lyrics.test(firstPart.trim())) return piece;
    const cueEnd = piece.indexOf("\n", (match.index ?? 0) + match[1].length);
    if (cueEnd < 0) return piece;
    return `${piece.slice(0, cueEnd + 1)}${LYRICS_GUARD}\n${piece.slice(cueEnd + 1)}`;
  };
  for (let m = separator.exec(body); m; m = separator.exec(body)) {
    if (m[0].length === 0) {
      separator.lastIndex++;
      continue;
    }
    out += guardPiece(body.slice(pieceStart, m.index)) + m[0];
    pieceStart = m.index + m[0].length;
  }
  return out + guardPiece(body.slice(pieceStart));
}

function dropGuards(tokens: readonly ScriptToken[]): ScriptToken[] {
  const out: ScriptToken[] = [];
  for (const token of tokens) {
    if (token.text === undefined || !token.text.includes(LYRICS_GUARD)) {
      out.push(token);
      continue;
    }
    const text = token.text.split("\n").filter((line) => line !== LYRICS_GUARD).join("\n");
    if (token.type === "dialogue" && text.trim() === "") continue;
    const copy = copyToken(token);
    copy.text = text;
    out.push(copy);
  }
  return out;
}

/**
 * Parses one piece of prepared text from the given carried state (`opening`: the piece begins the text).
 * Throws what the library throws.
 */
function tokenizeChunk(text: string, state: LexerState, opening: boolean): ChunkResult {
  try {
    return runLibrary(text, state, opening);
  } catch (error) {
    const guarded = guardSungFirstLines(text, opening);
    if (guarded === text) throw error;
    const result = runLibrary(guarded, state, opening, true);
    return { tokens: dropGuards(result.tokens), after: result.after };
  }
}

/** One library parse over the whole prepared text, with the library's carried state reset first. */
export function tokenizeWhole(prepared: string): ScriptToken[] {
  return tokenizeChunk(prepared, FRESH_STATE, true).tokens.map(copyToken);
}

/** Positions of the prepared text as line index and column. */
interface Position {
  line: number;
  column: number;
}

function find(lines: readonly string[], needle: string, from: Position): Position | null {
  for (let line = from.line, column = from.column; line < lines.length; line++, column = 0) {
    const at = lines[line].indexOf(needle, column);
    if (at >= 0) return { line, column: at };
  }
  return null;
}

/**
 * Ranges of the text that the library strips as boneyard, found the way its rule finds them: from a "/*"
 * to the first "*\/" after it (a boneyard's marks never span a line break).
 */
function boneyardRanges(lines: readonly string[]): Array<[Position, Position]> {
  const ranges: Array<[Position, Position]> = [];
  let from: Position = { line: 0, column: 0 };
  for (;;) {
    const start = find(lines, "/*", from);
    if (!start) break;
    const end = find(lines, "*/", { line: start.line, column: start.column + 2 });
    if (!end) break;
    ranges.push([start, { line: end.line, column: end.column + 2 }]);
    from = { line: end.line, column: end.column + 2 };
  }
  return ranges;
}

/**
 * Lines of the prepared text before which it may be cut without changing the library's result: a line
 * with content that follows one or more empty lines after another line with content, with no boneyard
 * spanning those empty lines, and neither line holding a carriage return. The library then splits exactly
 * there, and no rule of its own looks across (a title page, which only the text's start may open, is left to
 * the first chunk).
 */
export function chunkStarts(lines: readonly string[]): number[] {
  const boneyards = boneyardRanges(lines);
  let nextBoneyard = 0;
  const starts: number[] = [];
  // The last line with content, or -1 after a line of blanks.
  let contentLine = -1;
  let emptyRun = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line === "") {
      emptyRun++;
      continue;
    }
    const emptyBefore = emptyRun;
    emptyRun = 0;
    if (!NON_BLANK.test(line)) {
      contentLine = -1;
      continue;
    }
    if (emptyBefore > 0 && contentLine >= 0 && !line.includes("\r") && !lines[contentLine].includes("\r")) {
      // A boneyard spans the blank lines between contentLine and i when it begins on or before the first
      // and ends on or after the second; one that merely ends on the first or begins on the second is
      // stripped the same way within its own chunk.
      while (nextBoneyard < boneyards.length && boneyards[nextBoneyard][1].line < i) nextBoneyard++;
      const spans = nextBoneyard < boneyards.length && boneyards[nextBoneyard][0].line <= contentLine;
      if (!spans) starts.push(i);
    }
    contentLine = i;
  }
  return starts;
}

/** Character offsets of the places where `chunkStarts` allows a cut. */
export function chunkOffsets(text: string): number[] {
  const lines = text.split("\n");
  const offsets: number[] = [];
  let line = 0;
  let offset = 0;
  for (const start of chunkStarts(lines)) {
    for (; line < start; line++) offset += lines[line].length + 1;
    offsets.push(offset);
  }
  return offsets;
}

/** Tokenizes prepared text chunk by chunk, reusing chunks parsed before. Throws what the library throws. */
export function tokenizeChunked(prepared: string): ScriptToken[] {
  return tokenizePreparedLines(prepared.split("\n"));
}

/** As `tokenizeChunked`, from the prepared text's lines. */
export function tokenizePreparedLines(lines: readonly string[]): ScriptToken[] {
  const bounds = [0, ...chunkStarts(lines), lines.length];
  const used: ChunkCache = new Map();
  let usedSize = 0;
  const results: ChunkResult[] = new Array(bounds.length - 1);
  let state = FRESH_STATE;
  for (let c = bounds.length - 2; c >= 0; c--) {
    const last = bounds[c + 1] === lines.length;
    // Each chunk keeps the line break that ends its last line; only the text's own end has none.
    // A text of one chunk is joined whole, without first copying its list of lines.
    const chunk =
      bounds.length === 2 ? lines.join("\n") : lines.slice(bounds[c], bounds[c + 1]).join("\n") + (last ? "" : "\n");
    const opening = c === 0;
    const stateKey = `${opening ? "t" : "b"}:${state.dual ? 1 : 0}:${state.blankIndex}`;
    let usedByState = used.get(stateKey);
    if (!usedByState) used.set(stateKey, (usedByState = new Map()));
    let result = usedByState.get(chunk);
    if (!result) {
      result = chunkCache.get(stateKey)?.get(chunk) ?? tokenizeChunk(chunk, state, opening);
      usedByState.set(chunk, result);
      usedSize++;
    }
    results[c] = result;
    state = result.after;
  }
  // Keep what this text used, plus some older entries (undo, alternating edits).
  let spare = SPARE_CACHE_ENTRIES;
  for (const [stateKey, older] of chunkCache) {
    let usedByState = used.get(stateKey);
    for (const [chunk, result] of older) {
      if (spare === 0) break;
      if (!usedByState) used.set(stateKey, (usedByState = new Map()));
      if (usedByState.has(chunk)) continue;
      usedByState.set(chunk, result);
      usedSize++;
      spare--;
    }
  }
  chunkCache = used;
  chunkCacheSize = usedSize;
  const tokens: ScriptToken[] = [];
  for (const result of results) for (const token of result.tokens) tokens.push(copyToken(token));
  return tokens;
}

/** Forgets every cached chunk (tests and benchmarks measure cold parses with it). */
export function clearTokenizerCache(): void {
  chunkCache = new Map();
  chunkCacheSize = 0;
}

/** Number of chunk results kept for reuse. */
export function tokenizerCacheSize(): number {
  return chunkCacheSize;
}
