/**
 * What the workspace reads of a parsed script: tokens, scenes, the page map and the character
 * breakdown, and the status-bar figures for the live text and cursor.
 */
import { pageAtLine, pageMapOf } from "../layout/pageMap";
import { commonPrefixLength, commonSuffixLength } from "./commonAffixes";
import type { PageMap } from "../layout/types";
import {
  buildBreakdown,
  computeWriterStats,
  parseScreenplay,
  type LineKind,
  type SceneEntry,
  type ScriptBreakdown,
  type ScriptToken,
  type TextCounts,
  type WriterStats,
} from "./textModel";

export interface ScreenplayAnalysis {
  /** The text this analysis was made from; null before the first parse. */
  text: string | null;
  tokens: ScriptToken[];
  scenes: SceneEntry[];
  error: string | null;
  pageMap: PageMap;
  breakdown: ScriptBreakdown;
}

export function initialAnalysis(tokens: ScriptToken[], scenes: SceneEntry[]): ScreenplayAnalysis {
  const pageMap: PageMap = { pageCount: 0, scenePages: new Map(), linePages: [] };
  return { text: null, tokens, scenes, error: null, pageMap, breakdown: buildBreakdown(tokens, { pageCount: 0 }) };
}

export function analyseScreenplay(text: string): ScreenplayAnalysis {
  const parsed = parseScreenplay(text);
  const pageMap = pageMapOf(parsed.tokens);
  const breakdown = buildBreakdown(parsed.tokens, { pageCount: pageMap.pageCount });
  return { text, tokens: parsed.tokens, scenes: parsed.scenes, error: parsed.error, pageMap, breakdown };
}

/** The length of the differing middle of two texts. */
export function changedSpan(a: string, b: string): number {
  const prefix = commonPrefixLength(a, b);
  const suffix = commonSuffixLength(a, b, Math.min(a.length, b.length) - prefix);
  return Math.max(a.length, b.length) - prefix - suffix;
}

/** `counts`, when given, are the text's word and line-feed counts kept by the caller. */
export function writerStatsOf(
  text: string,
  cursor: number,
  analysis: ScreenplayAnalysis,
  counts?: TextCounts,
): WriterStats {
  const stats = computeWriterStats(text, cursor, analysis.scenes, counts);
  const { pageCount, linePages, scenePages } = analysis.pageMap;
  let breaks = 0;
  for (let i = text.indexOf("\n"); i >= 0 && i < cursor; i = text.indexOf("\n", i + 1)) breaks++;
  const page = pageAtLine(linePages, breaks) ?? scenePages.get(stats.currentScene) ?? 1;
  return { ...stats, pageCount, currentPage: Math.min(page, Math.max(pageCount, 1)) };
}

/** The names of the element kinds in the status bar. */
export const LINE_KIND_NAMES: Record<LineKind, string> = {
  "scene-heading": "scene heading",
  action: "action",
  character: "character",
  parenthetical: "parenthetical",
  dialogue: "dialogue",
  transition: "transition",
  lyrics: "lyrics",
  section: "section",
  synopsis: "synopsis",
  note: "note",
  boneyard: "boneyard",
  empty: "empty line",
};
