/**
 * Keeps the parsed script up to date while the writer types, without parsing on every keystroke: the
 * parse waits for a pause in typing, except after a large change or outside the write mode.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { whenIdle } from "../scheduling/idleTime";
import { pageLongTaskHolds, type LongTaskHolds } from "../scheduling/longTaskHolds";
import { commonPrefixLength, commonSuffixLength } from "./commonAffixes";
import { CurrentElementFinder, type CurrentElement } from "./currentElement";
import { pageMapCode as sharedPageMapCode, type PageMapCode } from "./pageMapLoading";
import { TextCountsKeeper } from "./textCounts";
import {
  analyseScreenplay,
  changedSpan,
  initialAnalysis,
  LINE_KIND_NAMES,
  writerStatsOf,
  type PageMapper,
  type ScreenplayAnalysis,
} from "./screenplayAnalysis";
import type { LineKind, SceneEntry, ScriptBreakdown, ScriptToken, WriterStats } from "./textModel";

export const REPARSE_DELAY_MS = 2000;
/**
 * The pause after which a scene heading being typed (the cursor on it or just below it) reaches the
 * scene list: short, so the list follows the writer, yet longer than the gap between two keys, so the
 * heading is parsed once, when the writer stops.
 */
export const HEADING_REPARSE_DELAY_MS = 400;
export const IMMEDIATE_REPARSE_CHARS = 1000;
/**
 * A text this long (an opened or pasted script of a thousand pages) is parsed for seconds: a large change
 * to it is parsed once the editor has painted it, so the writer sees the script before the parse holds
 * the page, and not in the same task that put it in the editor.
 */
export const PARSE_AFTER_PAINT_CHARS = 1_000_000;
/**
 * The longest wait for that paint, counted from the end of the task that put the text in (a page that
 * draws no frame is parsed all the same). Counted from inside that task, the work still left in it (on a
 * busy machine, longer than this) used the wait up, and the parse ran before the frame.
 */
const AFTER_PAINT_TIMEOUT_MS = 1000;

/**
 * The parse runs on the page's one thread, and on the longest scripts holds it for seconds. The pause
 * before the next parse is at least this many times as long as the last parse took (a large change
 * waits for it too), so parsing takes at most a fifth of the page's time however long the script:
 * typing, saving and quitting keep answering.
 */
export const PAUSE_PER_PARSE_TIME = 4;

/**
 * The most lines the cursor's element is looked for in one task. The first look at the end of a long
 * script reads every line above it (a tenth of a second per 100,000 lines, seconds on a busy machine):
 * read in parts, it leaves the page free in between for a recovery copy that falls due. A multiple of
 * the finder's checkpoint spacing, so that each part goes on exactly where the one before stopped.
 */
export const ELEMENT_LINES_PER_TASK = 16_384;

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
  /** From this length on, a large change is parsed after the next paint (default PARSE_AFTER_PAINT_CHARS). */
  parseAfterPaintChars?: number;
  /** Test seam: where the page map's code comes from (default: the page's own, loaded on first use). */
  pageMapCode?: PageMapCode;
  /** Test seam: the holds a long script's parse waits for (default: the page's own). */
  longTaskHolds?: LongTaskHolds;
  /**
   * Which script `documentValue` belongs to (a new number for each one opened): until the parse of this
   * script's text is there, its scenes and breakdown are empty, never those of the script before.
   */
  documentKey?: number;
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
const NO_ELEMENT: CurrentElement = { kind: "action", titlePage: false, preview: "" };
const NO_SCENES: SceneEntry[] = [];
let emptyAnalysis: ScreenplayAnalysis | null = null;

export function useScreenplayParse({
  documentValue,
  cursorPosition,
  latestText,
  initialTokens = NO_TOKENS,
  initialScenes = NO_SCENES,
  onParseError,
  immediate = false,
  reparseDelayMs = REPARSE_DELAY_MS,
  parseAfterPaintChars = PARSE_AFTER_PAINT_CHARS,
  pageMapCode = sharedPageMapCode,
  longTaskHolds = pageLongTaskHolds,
  documentKey,
}: ScreenplayParseOptions): ScreenplayParseState {
  const [parsed, setAnalysis] = useState<ScreenplayAnalysis>(() => initialAnalysis(initialTokens, initialScenes));
  // The script each parse was of: the key of the text it read, as it was when it read it.
  const [parsedKey, setParsedKey] = useState(documentKey);
  const keyNow = useRef(documentKey);
  keyNow.current = documentKey;
  const analysis = parsedKey === documentKey ? parsed : (emptyAnalysis ??= initialAnalysis(NO_TOKENS, NO_SCENES));
  const [selectedAnchor, setSelectedAnchor] = useState<SceneAnchor | null>(null);
  const parsedText = useRef(documentValue);
  const currentText = useRef(documentValue);
  currentText.current = documentValue;
  const latest = useRef(latestText);
  latest.current = latestText;
  const onParseErrorRef = useRef(onParseError);
  onParseErrorRef.current = onParseError;

  const lastParseMs = useRef(0);
  const currentElement = useRef<CurrentElementFinder | null>(null);
  const finder = () => (currentElement.current ??= new CurrentElementFinder());
  // The cursor's element as last found, shown while a long look for the new one goes on in later tasks.
  const lastElement = useRef<CurrentElement>(NO_ELEMENT);
  const [elementWalks, setElementWalks] = useState(0);
  const cursorNow = useRef(cursorPosition);
  cursorNow.current = cursorPosition;

  const pageCode = useRef(pageMapCode);
  const waitingForPageCode = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const parse = useCallback((text: string) => {
    const parseWith = (parsed: string, pages: PageMapper | null) => {
      parsedText.current = parsed;
      const started = performance.now();
      const next = analyseScreenplay(parsed, pages);
      lastParseMs.current = performance.now() - started;
      setAnalysis(next);
      setParsedKey(keyNow.current);
      if (next.error !== null) onParseErrorRef.current?.(next.error);
      const first = next.scenes.find((scene) => Number.isFinite(scene.lineNumber));
      if (first) setSelectedAnchor((anchor) => anchor ?? { scene_no: first.sceneNo, line_no: 1 });
    };
    const pages = pageCode.current.loaded();
    if (pages) return parseWith(text, pages);
    // The page map's code is not in the start-up script: the first parse waits for it (a moment after the
    // editor is drawn) and then reads the newest text; parses asked for meanwhile are that one parse.
    if (waitingForPageCode.current) return;
    waitingForPageCode.current = true;
    void pageCode.current
      .load()
      .catch((error: unknown) => {
        console.error("editor: the page map could not be loaded", error);
        return null;
      })
      .then((loaded) => {
        waitingForPageCode.current = false;
        if (mounted.current) parseWith(latest.current?.().text ?? currentText.current, loaded);
      });
  }, []);

  // The first parse, of the text the hook started with.
  useEffect(() => parse(parsedText.current), [parse]);

  useEffect(() => {
    // Another script with the very text parsed last (a copy opened): that parse is its own.
    if (documentValue === parsedText.current) {
      setParsedKey(documentKey);
      return;
    }
    const paced = PAUSE_PER_PARSE_TIME * lastParseMs.current;
    const slow = paced > reparseDelayMs;
    if (immediate || (!slow && changedSpan(parsedText.current, documentValue) >= IMMEDIATE_REPARSE_CHARS)) {
      if (documentValue.length < parseAfterPaintChars) {
        parse(documentValue);
        return;
      }
      return afterThisTask(() =>
        afterEach(
          (next) => whenIdle(next, AFTER_PAINT_TIMEOUT_MS),
          (next) => longTaskHolds.whenFree(next),
          () => parse(latest.current?.().text ?? currentText.current),
        ),
      );
    }
    // A heading comes into the scene list soon after the writer stops typing it; a long script's parse
    // still takes at most half the page's time.
    const pauseFor = (heading: boolean) => {
      const wanted = heading ? Math.min(HEADING_REPARSE_DELAY_MS, reparseDelayMs) : reparseDelayMs;
      return Math.min(Math.max(wanted, heading ? lastParseMs.current : paced, 0), MAX_TIMER_DELAY_MS);
    };
    const pause = pauseFor(headingAt(finder(), documentValue, cursorPosition));
    // Without the newest text, the pause counts from the text's arrival here. Newer text than this (typed
    // on while the page was busy) has its own pause: its heading is looked for where it was typed.
    const left = () => {
      const now = latest.current?.();
      if (!now) return 0;
      const own = now.text === documentValue ? pause : pauseFor(headingAt(finder(), now.text, changedEnd(documentValue, now.text)));
      return Math.max(own - Math.max(performance.now() - now.changedAt, 0), 0);
    };
    let timer: ReturnType<typeof setTimeout>;
    let cancelHeld: (() => void) | undefined;
    const parseNewest = () => parse(latest.current?.().text ?? currentText.current);
    const wait = (delay: number) => {
      timer = setTimeout(() => {
        // Typing that has not reached the hook yet makes the pause longer.
        const more = left();
        if (more > 0) wait(more);
        // A long script's parse holds the page for seconds: the recovery copy of the change goes first.
        else if (documentValue.length >= parseAfterPaintChars) cancelHeld = longTaskHolds.whenFree(parseNewest);
        else parseNewest();
      }, delay);
    };
    wait(latest.current ? left() : pause);
    return () => {
      clearTimeout(timer);
      cancelHeld?.();
    };
  }, [documentValue, documentKey, immediate, reparseDelayMs, parseAfterPaintChars, longTaskHolds, parse]);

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
  const current = useMemo(
    () =>
      once(() => {
        const found = finder().find(documentValue, cursorPosition, ELEMENT_LINES_PER_TASK);
        if (found !== null) return (lastElement.current = found);
        // The look goes on in the tasks after this one, and renders again once it is done; a newer text
        // or cursor has a look of its own.
        const step = () => {
          if (!mounted.current || currentText.current !== documentValue || cursorNow.current !== cursorPosition) return;
          if (finder().find(documentValue, cursorPosition, ELEMENT_LINES_PER_TASK) === null) setTimeout(step, 0);
          else setElementWalks((n) => n + 1);
        };
        setTimeout(step, 0);
        return lastElement.current;
      }),
    // A look finished in a later task (`elementWalks`) asks again.
    [documentValue, cursorPosition, elementWalks],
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
    // The read view keeps the pages it has until the new script's are there: it starts a new script at its top.
    previewTokens: parsed.tokens,
    scenes,
    parseError: analysis.error,
    isParsing: parsed.text !== documentValue,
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

/** Lines looked at above the cursor's for a heading just typed (the cursor moved on past blank lines). */
const HEADING_LINES_ABOVE = 2;

/** Where the part of `after` that differs from `before` ends. */
function changedEnd(before: string, after: string): number {
  const prefix = commonPrefixLength(before, after);
  return after.length - commonSuffixLength(before, after, Math.min(before.length, after.length) - prefix);
}

/**
 * Whether the cursor's line, or one of the two above it, is a scene heading; false while the finder has
 * not yet read as far (the parse then waits the usual pause).
 */
function headingAt(finder: CurrentElementFinder, text: string, cursor: number): boolean {
  let at = Math.min(Math.max(cursor, 0), text.length);
  for (let line = 0; line <= HEADING_LINES_ABOVE; line++) {
    const element = finder.find(text, at, ELEMENT_LINES_PER_TASK);
    if (element === null) return false;
    if (element.kind === "scene-heading") return true;
    const start = text.lastIndexOf("\n", at - 1);
    if (start < 0) return false;
    at = start;
  }
  return false;
}

/**
 * Starts `wait` (which answers its cancel) in a task after the current one, so that a wait bounded in
 * time counts from the end of the work this task still does; answers the cancel of both.
 */
function afterThisTask(wait: () => () => void): () => void {
  let cancel: (() => void) | null = null;
  const timer = setTimeout(() => (cancel = wait()), 0);
  return () => {
    clearTimeout(timer);
    cancel?.();
  };
}

/** Runs `last` after each wait in turn (each is given its go-on and answers its cancel); answers a cancel. */
function afterEach(first: (next: () => void) => () => void, second: (next: () => void) => () => void, last: () => void): () => void {
  let cancel = first(() => (cancel = second(last)));
  return () => cancel();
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
