// The status bar's line, scene, character and word figures for a text and a cursor offset.

import type { SceneEntry, WriterStats } from "./types";

export type TextStats = Omit<WriterStats, "pageCount" | "currentPage">;

export function computeWriterStats(text: string, cursor: number, scenes: readonly SceneEntry[]): TextStats {
  const lines = text.split("\n");
  let currentLine = 1;
  for (let i = 0, start = 0; i < lines.length; i++) {
    const end = start + lines[i].length;
    if (cursor >= start && cursor <= end) {
      currentLine = i + 1;
      break;
    }
    start = end + 1;
  }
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
  const trimmed = text.trim();
  return {
    totalLines: lines.length,
    currentLine,
    totalScenes: scenes.length,
    currentScene,
    charCount: text.length,
    wordCount: trimmed === "" ? 0 : trimmed.split(/\s+/).length,
  };
}
