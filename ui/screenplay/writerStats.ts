// The status bar's line, scene, character and word figures for a text and a cursor offset.
// Runs on every keystroke over the whole script: the whole-text counts can be kept by the caller and
// recounted only where the text changed.

import type { SceneEntry, WriterStats } from "./types";

export type TextStats = Omit<WriterStats, "pageCount" | "currentPage">;

const LINE_FEED = 10;

/** The characters `String.prototype.trim` and `\s` treat as white space. */
function isWhiteSpace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 160) return false;
  return (
    code === 160 ||
    code === 5760 ||
    (code >= 8192 && code <= 8202) ||
    code === 8232 ||
    code === 8233 ||
    code === 8239 ||
    code === 8287 ||
    code === 12288 ||
    code === 65279
  );
}

/**
 * The 1-based line holding the cursor, given the line breaks before it: a cursor at the end of a line
 * belongs to that line. A cursor outside the text, or one between two offsets around a break, is on no
 * line and counts as line 1.
 */
function lineAt(text: string, cursor: number, breaksBefore: number): number {
  if (!(cursor >= 0 && cursor <= text.length)) return 1;
  if (!Number.isInteger(cursor)) {
    const at = Math.floor(cursor);
    if (at >= text.length || text.charCodeAt(at) === LINE_FEED) return 1;
  }
  return breaksBefore + 1;
}

/** The whole-text figures of `computeWriterStats`: words and line feeds. */
export interface TextCounts {
  words: number;
  lineFeeds: number;
}

/**
 * The words that start, and the line feeds, at positions `from` to `to` - 1 of `text` (a word starts at
 * a character that is not white space and follows white space or the start). Counts of adjacent ranges
 * add up, so a caller can recount only the part of a text that changed.
 */
export function countText(text: string, from = 0, to = text.length): TextCounts {
  let words = 0;
  let lineFeeds = 0;
  let inWord = from > 0 && from <= text.length && !isWhiteSpace(text.charCodeAt(from - 1));
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    if (code === LINE_FEED) lineFeeds++;
    if (isWhiteSpace(code)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      words++;
    }
  }
  return { words, lineFeeds };
}

/** `counts`, when given, are `countText(text)` kept by the caller; the text is then read only up to the cursor. */
export function computeWriterStats(
  text: string,
  cursor: number,
  scenes: readonly SceneEntry[],
  counts?: TextCounts,
): TextStats {
  const cursorAt = Math.ceil(cursor);
  let breaksBeforeCursor = 0;
  const { words, lineFeeds: breaks } = counts ?? countText(text);
  for (let i = text.indexOf("\n"); i >= 0 && i < cursorAt; i = text.indexOf("\n", i + 1)) breaksBeforeCursor++;
  const currentLine = lineAt(text, cursor, breaksBeforeCursor);
  let currentScene = 0;
  let bestLine = -Infinity;
  for (const scene of scenes) {
    if (!Number.isFinite(scene.lineNumber)) continue;
    // The last scene in line order at or above the cursor's line; ties keep the later entry.
    if (scene.lineNumber <= currentLine && scene.lineNumber >= bestLine) {
      bestLine = scene.lineNumber;
      currentScene = scene.sceneNo;
    }
  }
  return {
    totalLines: breaks + 1,
    currentLine,
    totalScenes: scenes.length,
    currentScene,
    charCount: text.length,
    wordCount: words,
  };
}
