/**
 * Keeps the parsed script up to date while the writer types, without parsing on every keystroke: the
 * parse waits for a pause in typing, except after a large change or outside the write mode.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { CurrentElementFinder } from "./currentElement";
import { TextCountsKeeper } from "./textCounts";
import {
  analyseScreenplay,
  changedSpan,
  initialAnalysis,
  LINE_KIND_NAMES,
  writerStatsOf,
  type ScreenplayAnalysis,
} from "./screenplayAnalysis";
import type { LineKind, SceneEntry, ScriptBreakdown, ScriptToken, WriterStats } from "./textModel";

export const REPARSE_DELAY_MS = 2000;
export const IMMEDIATE_REPARSE_CHARS = 1000;

/**
 * The parse runs on the page's one thread, and on the longest scripts holds it for seconds. The pause
 * before the next parse is at least this many times as long as the last parse took (a large change
 * waits for it too), so parsing takes at most a fifth of the page's time however long the script:
 * typing, saving and quitting keep answering.
 */
export const PAUSE_PER_PARSE_TIME = 4;

// Browsers treat longer delays as 0 and would fire the timer at once.
const MAX_TIMER_DELAY_MS = 2_147_483_647;

export interface SceneAnchor {
  scene_no: number;
  line_no: number;
}

export interface ScreenplayParseOptions {
  documentValue: string;
  cursorPosition: number;
  /**
   * The text as it is now and when it last changed (on `performance.now()`'s clock), where
   * `documentValue` may reach the hook later than the keystroke: the pause in typing then counts from
   * the keystroke, and the parse reads the newest text.
   */
  latestText?: () => { text: string; changedAt: number };
  initialTokens?: ScriptToken[];
  initialScenes?: SceneEntry[];
  onParseError?: (error: string) => void;
  immediate?: boolean;
  reparseDelayMs?: number;
}

export interface ScreenplayParseState {
  previewTokens: ScriptToken[];
  scenes: SceneEntry[];
  parseError: string | null;
  isParsing: boolean;
  selectedAnchor: SceneAnchor | null;
  setSelectedAnchor: (anchor: SceneAnchor | null) => void;
  cursorSceneNo: number | null;
  activeSceneNo: number | null;
  onSceneSelect: (sceneNo: number) => void;
  writerStats: WriterStats;
  currentElementKind: LineKind;
  currentElementType: string;
  currentLinePreview: string;
  breakdown: ScriptBreakdown;
}

const NO_TOKENS: ScriptToken[] = [];
const NO_SCENES: SceneEntry[] = [];

export function useScreenplayParse({
  documentValue,
  cursorPosition,
  latestText,
  initialTokens = NO_TOKENS,
  initialScenes = NO_SCENES,
  onParseError,
  immediate = false,
  reparseDelayMs = REPARSE_DELAY_MS,
}: ScreenplayParseOptions): ScreenplayParseState {
  const [analysis, setAnalysis] = useState<ScreenplayAnalysis>(() => initialAnalysis(initialTokens, initialScenes));
  const [selectedAnchor, setSelectedAnchor] = useState<SceneAnchor | null>(null);
  const parsedText = useRef(documentValue);
  const currentText = useRef(documentValue);
  currentText.current = documentValue;
  const latest = useRef(latestText);
  latest.current = latestText;
  const onParseErrorRef = useRef(onParseError);
  onParseErrorRef.current = onParseError;

  const lastParseMs = useRef(0);

  const parse = useCallback((text: string) => {
    parsedText.current = text;
    const started = performance.now();
    const next = analyseScreenplay(text);
    lastParseMs.current = performance.now() - started;
    setAnalysis(next);
    if (next.error !== null) onParseErrorRef.current?.(next.error);
    const first = next.scenes.find((scene) => Number.isFinite(scene.lineNumber));
    if (first) setSelectedAnchor((anchor) => anchor ?? { scene_no: first.sceneNo, line_no: 1 });
  }, []);

  // The first parse, of the text the hook started with.
  useEffect(() => parse(parsedText.current), [parse]);

  useEffect(() => {
    if (documentValue === parsedText.current) return;
    const paced = PAUSE_PER_PARSE_TIME * lastParseMs.current;
    const slow = paced > reparseDelayMs;
    if (immediate || (!slow && changedSpan(parsedText.current, documentValue) >= IMMEDIATE_REPARSE_CHARS)) {
      parse(documentValue);
      return;
    }
    const pause = Math.min(Math.max(reparseDelayMs, paced, 0), MAX_TIMER_DELAY_MS);
    // Without the newest text, the pause counts from the text's arrival here.
    const left = () => {
      const now = latest.current?.();
      return now ? Math.max(pause - Math.max(performance.now() - now.changedAt, 0), 0) : 0;
    };
    let timer: ReturnType<typeof setTimeout>;
    const wait = (delay: number) => {
      timer = setTimeout(() => {
        // Typing that has not reached the hook yet makes the pause longer.
        const more = left();
        if (more > 0) wait(more);
        else parse(latest.current?.().text ?? currentText.current);
      }, delay);
    };
    wait(latest.current ? left() : pause);
    return () => clearTimeout(timer);
  }, [documentValue, immediate, reparseDelayMs, parse]);

  // The statistics and the current element walk the whole text: computed when first read, once per
  // text and cursor, so a caller that does not show them on a keystroke does not pay for them.
  const textCounts = useRef<TextCountsKeeper | null>(null);
  const writerStats = useMemo(
    () =>
      once(() => {
        const counts = (textCounts.current ??= new TextCountsKeeper()).countsOf(documentValue);
        return writerStatsOf(documentValue, cursorPosition, analysis, counts);
      }),
    [documentValue, cursorPosition, analysis],
  );
  const currentElement = useRef<CurrentElementFinder | null>(null);
  const current = useMemo(
    () => once(() => (currentElement.current ??= new CurrentElementFinder()).find(documentValue, cursorPosition)),
    [documentValue, cursorPosition],
  );

  const { scenes } = analysis;
  const onSceneSelect = useCallback(
    (sceneNo: number) => {
      const scene = scenes.find((s) => s.sceneNo === sceneNo);
      if (scene && Number.isFinite(scene.lineNumber)) setSelectedAnchor({ scene_no: sceneNo, line_no: 1 });
    },
    [scenes],
  );

  const cursorSceneNo = () => {
    const scene = writerStats().currentScene;
    return scene > 0 ? scene : null;
  };
  return {
    previewTokens: analysis.tokens,
    scenes,
    parseError: analysis.error,
    isParsing: analysis.text !== documentValue,
    selectedAnchor,
    setSelectedAnchor,
    get cursorSceneNo() {
      return cursorSceneNo();
    },
    get activeSceneNo() {
      return cursorSceneNo() ?? selectedAnchor?.scene_no ?? null;
    },
    onSceneSelect,
    get writerStats() {
      return writerStats();
    },
    get currentElementKind() {
      return current().kind;
    },
    get currentElementType() {
      return current().titlePage ? "title page" : LINE_KIND_NAMES[current().kind];
    },
    get currentLinePreview() {
      return current().preview;
    },
    breakdown: analysis.breakdown,
  };
}

/** `compute`, run on the first call only. */
function once<T>(compute: () => T): () => T {
  let done = false;
  let value: T;
  return () => {
    if (!done) {
      value = compute();
      done = true;
    }
    return value;
  };
}
