// The status bar's line, scene, character and word figures for a text and a cursor offset.
// Runs on every keystroke over the whole script, so it walks the text once and allocates nothing.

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

export function computeWriterStats(text: string, cursor: number, scenes: readonly SceneEntry[]): TextStats {
  let breaks = 0;
  let breaksBeforeCursor = 0;
  let words = 0;
  let inWord = false;
  const cursorAt = Math.ceil(cursor);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === LINE_FEED) {
      breaks++;
      if (i < cursorAt) breaksBeforeCursor++;
    }
    if (isWhiteSpace(code)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      words++;
    }
  }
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
