// The script's tokens and scene list, made once per reparse. Never throws.

import { fallbackTokens } from "./fallback";
import { splitLines } from "./lines";
import { hasPreparationMarks, isAddedCue, isAddedSpeech, prepareLines, restoreTokenText } from "./prepare";
import { buildSceneList, headingsOf, numberTokens, numberInPlace, scenesFromScan } from "./scenes";
import { locateTokens, mapTokenSourceLines } from "./sourceLines";
import { cleanTokenizerMessage, tokenizePreparedLines } from "./tokenizer";
import { classifyDocument, type LineKind } from "./classifier";
import type { ParsedScreenplay } from "./types";

function messageOf(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return cleanTokenizerMessage(message);
}

export function parseScreenplay(text: string): ParsedScreenplay {
  // Tested without trimming: a trimmed copy of a long text would be garbage at once.
  if (!/\S/.test(text)) return { tokens: [], scenes: [], error: null };
  const lines = splitLines(text);
  // The editor's reading of every line (the cursor nowhere): the tokenizer is given exactly that, and the
  // tokens are located by it. The prepared lines are let go before the tokens are made.
  const kinds: LineKind[] = classifyDocument(lines);
  const scanned = headingsOf(lines, kinds);
  try {
    // The chunked tokenizer hands out fresh token objects: numbering and locating them in place is safe.
    let prepared: string[] | null = prepareLines(lines, kinds);
    const marked = hasPreparationMarks(prepared);
    let tokens = tokenizePreparedLines(prepared);
    prepared = null;
    if (marked) {
      tokens = tokens.filter((token) => !isAddedCue(token.type, token.text));
      for (const token of tokens) if (token.text !== undefined) token.text = restoreTokenText(token.text);
      tokens = tokens.filter((token) => !isAddedSpeech(token.type, token.text));
    }
    numberInPlace(tokens);
    locateTokens(lines, tokens, kinds);
    const scenes = buildSceneList(tokens, scanned);
    return { tokens, scenes: scenes.length > 0 ? scenes : scenesFromScan(scanned), error: null };
  } catch (error) {
    const message = messageOf(error);
    console.error("writer: Failed to parse fountain document", message);
    return {
      tokens: mapTokenSourceLines(text, numberTokens(fallbackTokens(text))),
      scenes: scenesFromScan(scanned),
      error: message,
    };
  }
}
