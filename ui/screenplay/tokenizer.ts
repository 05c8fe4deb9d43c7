// Runs fountain-js over prepared text. The library's whole-document pass grows far worse than linearly
// with the script's length, so the text is cut into chunks at every place where the library's own result
// cannot change (between blank-line-separated pieces, with care for boneyards and title keys), each chunk
// is parsed on its own (last to first, threading the state the library carries between pieces) and
// unchanged chunks are taken from a cache. The result equals one parse of the whole text.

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

/** Results by carried state, then by chunk text. */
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

function runLibrary(text: string, state: LexerState): ChunkResult {
  lexerStatics.lastLineWasDualDialogue = state.dual;
  rules.blank_lines.lastIndex = state.blankIndex;
  // The library's parse renders HTML for every token besides; only its lexer's tokens are wanted here,
  // and they are exactly the tokens its parse returns.
  const [titlePage, body] = Lexer.tokenize(text);
  const tokens: ScriptToken[] = titlePage.length > 0 ? [...titlePage, ...body] : body;
  return { tokens, after: { dual: !!lexerStatics.lastLineWasDualDialogue, blankIndex: rules.blank_lines.lastIndex } };
}

/**
 * The library fails on a cue whose first spoken line is a lyrics line (it looks for the previous part of
 * the speech). Puts a guard line under each such cue, the way the library itself would see the pieces.
 */
function guardSungFirstLines(text: string): string {
  const source = text.replace(rules.boneyard, Lexer.boneyardStripper).replace(/\r\n|\r/g, "\n");
  lexerStatics.scanIndex = 0;
  Lexer.tokenizeTitlePage(source);
  const start = lexerStatics.scanIndex ?? 0;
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

/** Parses one piece of prepared text from the given carried state. Throws what the library throws. */
function tokenizeChunk(text: string, state: LexerState): ChunkResult {
  try {
    return runLibrary(text, state);
  } catch (error) {
    const guarded = guardSungFirstLines(text);
    if (guarded === text) throw error;
    const result = runLibrary(guarded, state);
    return { tokens: dropGuards(result.tokens), after: result.after };
  }
}

/** One library parse over the whole prepared text, with the library's carried state reset first. */
export function tokenizeWhole(prepared: string): ScriptToken[] {
  return tokenizeChunk(prepared, FRESH_STATE).tokens.map(copyToken);
}

/** Ranges [start, end) of the text that the library strips as boneyard, found the way its rule finds them. */
function boneyardRanges(text: string): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  let from = 0;
  for (;;) {
    const start = text.indexOf("/*", from);
    if (start < 0) break;
    const end = text.indexOf("*/", start + 2);
    if (end < 0) break;
    ranges.push([start, end + 2]);
    from = end + 2;
  }
  return ranges;
}

/**
 * Offsets where the prepared text may be cut without changing the library's result: the start of a line
 * with content that follows one or more empty lines after another line with content, none of them
 * touched by a boneyard or a lone carriage return, and not readable as a title-page key. The library then
 * splits exactly there, and no rule of its own looks across.
 */
export function chunkOffsets(text: string, lines: readonly string[] = text.split("\n")): number[] {
  const boneyards = boneyardRanges(text);
  let nextBoneyard = 0;
  const offsets: number[] = [];
  // Start and text of the last line with content, or -1 after a line of blanks.
  let contentStart = -1;
  let contentLine = "";
  let emptyRun = 0;
  for (let i = 0, start = 0; i < lines.length; start += lines[i].length + 1, i++) {
    const line = lines[i];
    if (line === "") {
      emptyRun++;
      continue;
    }
    const emptyBefore = emptyRun;
    emptyRun = 0;
    if (!NON_BLANK.test(line)) {
      contentStart = -1;
      continue;
    }
    if (emptyBefore > 0 && contentStart >= 0 && !line.includes("\r") && !contentLine.includes("\r")) {
      const end = start + line.length;
      while (nextBoneyard < boneyards.length && boneyards[nextBoneyard][1] <= contentStart) nextBoneyard++;
      const clear = nextBoneyard >= boneyards.length || boneyards[nextBoneyard][0] >= end;
      if (clear && !readsAsTitleKey(text, start, end)) offsets.push(start);
    }
    contentStart = start;
    contentLine = line;
  }
  return offsets;
}

/** The library's title-page test at a line start; its look-ahead reaches one line further at most. */
function readsAsTitleKey(text: string, start: number, end: number): boolean {
  if (!text.slice(start, end).includes(":")) return false;
  let after = text.indexOf("\n", end + 1);
  if (after < 0) after = text.length;
  return rules.title_page.test(text.slice(start, after));
}

/** Tokenizes prepared text chunk by chunk, reusing chunks parsed before. Throws what the library throws. */
export function tokenizeChunked(prepared: string): ScriptToken[] {
  return tokenizePreparedLines(prepared.split("\n"));
}

/** As `tokenizeChunked`, from the prepared text's lines. */
export function tokenizePreparedLines(lines: readonly string[]): ScriptToken[] {
  const prepared = lines.join("\n");
  const bounds = [0, ...chunkOffsets(prepared, lines), prepared.length];
  const used: ChunkCache = new Map();
  let usedSize = 0;
  const results: ChunkResult[] = new Array(bounds.length - 1);
  let state = FRESH_STATE;
  for (let c = bounds.length - 2; c >= 0; c--) {
    const chunk = prepared.slice(bounds[c], bounds[c + 1]);
    const stateKey = `${state.dual ? 1 : 0}:${state.blankIndex}`;
    let usedByState = used.get(stateKey);
    if (!usedByState) used.set(stateKey, (usedByState = new Map()));
    let result = usedByState.get(chunk);
    if (!result) {
      result = chunkCache.get(stateKey)?.get(chunk) ?? tokenizeChunk(chunk, state);
      usedByState.set(chunk, result);
      usedSize++;
    }
    results[c] = result;
    state = result.after;
  }
  // Keep what this text used, plus some older entries (undo, alternating edits).
  let spare = SPARE_CACHE_ENTRIES;
  for (const [stateKey, older] of chunkCache) {
    for (const [chunk, result] of older) {
      if (spare === 0) break;
      let usedByState = used.get(stateKey);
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
