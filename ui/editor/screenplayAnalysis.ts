/**
 * What the workspace reads of a parsed script: tokens, scenes, the page map and the character
 * breakdown, and the status-bar figures for the live text and cursor.
 */
import { pageAtLine } from "../layout/pageAtLine";
import { pageMapCode } from "./pageMapLoading";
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

/** What makes a parse's page map: the page map's code, loaded on first use (see pageMapLoading). */
export interface PageMapper {
  pageMapOf(tokens: ScriptToken[]): PageMap;
}

const noPages = (): PageMap => ({ pageCount: 0, scenePages: new Map(), linePages: [] });

export function initialAnalysis(tokens: ScriptToken[], scenes: SceneEntry[]): ScreenplayAnalysis {
  return { text: null, tokens, scenes, error: null, pageMap: noPages(), breakdown: buildBreakdown(tokens, { pageCount: 0 }) };
}

/**
 * The parse of `text` with its page map. `pages` is the page map's code; without it (its code could not
 * be loaded) the script has no pages counted and everything else is read all the same.
 */
export function analyseScreenplay(text: string, pages: PageMapper | null = pageMapCode.loaded()): ScreenplayAnalysis {
  const parsed = parseScreenplay(text);
  const pageMap = pages ? pages.pageMapOf(parsed.tokens) : noPages();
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
