/**
 * The proofreader of one editor: a compartment holding the lint facility with the screenplay-aware
 * source, its gutter and F8, the engine loaded on first use, and the status reported to the owner.
 */
import {
  type Diagnostic,
  diagnosticCount,
  forEachDiagnostic,
  lintGutter,
  linter,
  nextDiagnostic,
  previousDiagnostic,
  setDiagnostics,
} from "@codemirror/lint";
import { Compartment, type Extension, StateEffect } from "@codemirror/state";
import { EditorView, keymap, ViewPlugin } from "@codemirror/view";
import type { PreferenceStore } from "../../preferences/preferences";
import { afterPaintWhenIdle, whenIdle } from "../../scheduling/idleTime";
import { createEngineSlot, type EngineSlotOptions } from "./engineSlot";
import { type Finding, findingKey, findingToMark, readFindings } from "./findingMarks";
import { type EngineFactory, pageEngineFactory } from "./harperEngine";
import { batchOf, CheckedParagraphs, nextToCheck, type Paragraph, paragraphsOf } from "./paragraphChecks";
import { addToUserDictionary, readModelCached } from "./proofreadingPreferences";
import { MARKS_GUTTER_SLOT } from "./marksGutterSlot";
import { DISABLED_STATUS, type ProofreadingStatus } from "./proofreadingStatus";
import { maskForProofreading } from "./screenplayMask";
import { isScriptWord, scriptNameWords } from "./scriptWords";
import "./proofreading.css";

export const LINT_DELAY_MS = 700;

export interface Proofreader {
  extension: Extension;
  setEnabled(enabled: boolean, view: EditorView): void;
  setStatusListener(listener: ((status: ProofreadingStatus) => void) | null): void;
  next(view: EditorView): boolean;
  previous(view: EditorView): boolean;
  count(view: EditorView): number;
  dispose(): Promise<void>;
}

export interface ProofreaderOptions {
  factory?: EngineFactory;
  engine?: Omit<EngineSlotOptions, "factory" | "store">;
  /** Resolves when the engine may start (default: once the page has painted and is idle). */
  engineStart?: () => Promise<void>;
}

/** Asks the proofreader to check again (paragraphs already checked keep their findings). */
const refreshProofreading = StateEffect.define<null>();
const SLICE_IDLE_TIMEOUT_MS = 200;
/** The engine starts once the page has painted and is idle, or this long after the paint at the latest. */
const ENGINE_START_IDLE_TIMEOUT_MS = 250;

const LINT_OPTIONS = { language: "plaintext", dedup: true, isolateEnglish: false } as const;

export function createProofreader(store: PreferenceStore, options: ProofreaderOptions = {}): Proofreader {
  const compartment = new Compartment();
  const engine = createEngineSlot({ factory: options.factory ?? pageEngineFactory(), store, ...options.engine });
  const engineStart = options.engineStart ?? (() => afterPaintWhenIdle(ENGINE_START_IDLE_TIMEOUT_MS));
  let started: Promise<void> | null = null;
  const ignored = new Set<string>();
  let enabled = false;
  let disposed = false;
  let generation = 0;
  let listener: ((status: ProofreadingStatus) => void) | null = null;

  const report = (status: ProofreadingStatus) => listener?.(status);
  const active = () => enabled && !disposed;
  const marksIn = (view: EditorView) => diagnosticCount(view.state);

  const checked = new CheckedParagraphs();
  let passTimer: ReturnType<typeof setTimeout> | null = null;

  function schedule(view: EditorView, delay: number) {
    if (passTimer !== null) clearTimeout(passTimer);
    passTimer = setTimeout(() => {
      passTimer = null;
      void checkPass(view);
    }, delay);
  }

  function rerun(view: EditorView) {
    view.dispatch({ effects: refreshProofreading.of(null) });
  }

  const markActions = (view: EditorView) => ({
    ignoreOnce(finding: Finding, key: string) {
      ignored.add(key);
      rerun(view);
      report({ state: "feedback", count: 0, feedback: `Ignored “${finding.problem}” once` });
    },
    addToDictionary(finding: Finding) {
      const words = addToUserDictionary(finding.problem, store);
      void engine
        .request()
        .then((loaded) => loaded.importWords(words))
        .then(
          () => {
            if (!active()) return;
            // The engine knows one more word: every paragraph is checked again.
            checked.clear();
            rerun(view);
            report({ state: "feedback", count: 0, feedback: `Added “${finding.problem}” to dictionary` });
          },
          () => {
            // The word stays stored; the engine learns it at its next load.
            if (active()) report({ state: "error", count: 0 });
          },
        );
    },
  });

  /** The marks of the checked paragraphs; a paragraph still waiting keeps the marks it has. */
  function marksOf(view: EditorView, paragraphs: readonly Paragraph[]): Diagnostic[] {
    const actions = markActions(view);
    // The script's own names and words glued to a number are read against the text as it is now.
    const doc = view.state.doc;
    const text = { charAt: (at: number) => (at < 0 || at >= doc.length ? "" : doc.sliceString(at, at + 1)) };
    const names = scriptNameWords(view.state);
    const marks: Diagnostic[] = [];
    const waiting: Paragraph[] = [];
    for (const paragraph of paragraphs) {
      const findings = checked.findingsOf(paragraph);
      if (!findings) {
        waiting.push(paragraph);
        continue;
      }
      for (const finding of findings) {
        if (ignored.has(findingKey(finding)) || isScriptWord(text, finding, names)) continue;
        const mark = findingToMark(finding, actions);
        if (mark) marks.push(mark);
      }
    }
    if (waiting.length > 0) {
      forEachDiagnostic(view.state, (mark, from, to) => {
        if (waiting.some((paragraph) => from >= paragraph.from && from <= paragraph.to)) marks.push({ ...mark, from, to });
      });
    }
    return marks.sort((a, b) => a.from - b.from || a.to - b.to);
  }

  /** Shows the marks; when the pass is over, the status with their count comes first, as the marks show. */
  function publish(view: EditorView, paragraphs: readonly Paragraph[], done: boolean): void {
    const marks = marksOf(view, paragraphs);
    if (done) report({ state: "ready", count: marks.length });
    view.dispatch(setDiagnostics(view.state, marks));
  }

  /**
   * One pass over the script: the paragraphs in view that are not checked yet go to the engine first and
   * their marks show at once, then the rest, a slice at a time when the page is idle. A pass ends when the
   * script changes (the change schedules the next one) or proofreading stops.
   */
  async function checkPass(view: EditorView): Promise<void> {
    if (!active()) return;
    const passGeneration = ++generation;
    const doc = view.state.doc;
    const paragraphs = paragraphsOf(maskForProofreading(doc.toString()));
    const stale = () => !active() || passGeneration !== generation || view.state.doc !== doc;
    let pending = paragraphs.filter((paragraph) => !checked.has(paragraph));
    const downloading = engine.downloading || (!engine.requested && !readModelCached(store));
    report(downloading ? { state: "downloading", count: 0 } : { state: "loading", count: marksIn(view) });
    try {
      // The engine's worker and its 16 MB file start only after the editor's first paint, when the page is
      // idle, so that they never compete with the start-up.
      if (!engine.requested) await (started ??= engineStart());
      // Asked also when every paragraph is checked: an engine that cannot load says so in every pass.
      const loaded = await engine.request();
      if (pending.length === 0 && !stale()) publish(view, paragraphs, true);
      while (pending.length > 0) {
        if (stale()) return;
        const batch = batchOf(nextToCheck(pending, view.visibleRanges));
        const findings = readFindings(await loaded.lint(batch.text, LINT_OPTIONS));
        // A batch's findings hold for its paragraphs' texts, also when the script changed meanwhile.
        checked.store(batch, findings);
        pending = pending.filter((paragraph) => !batch.paragraphs.includes(paragraph));
        if (stale()) return;
        publish(view, paragraphs, pending.length === 0);
        if (pending.length === 0) {
          checked.keepOnly(paragraphs);
          return;
        }
        await new Promise<void>((resolve) => whenIdle(resolve, SLICE_IDLE_TIMEOUT_MS));
      }
    } catch {
      if (active() && passGeneration === generation) report({ state: "error", count: 0 });
    }
  }

  /** Schedules a pass after an edit (once typing pauses) and at once when asked to check again. */
  const passes = ViewPlugin.define((view) => {
    schedule(view, 0);
    return {
      update(update) {
        const refresh = update.transactions.some((tr) => tr.effects.some((e) => e.is(refreshProofreading)));
        if (refresh) schedule(update.view, 0);
        else if (update.docChanged) schedule(update.view, LINT_DELAY_MS);
      },
      destroy() {
        if (passTimer !== null) clearTimeout(passTimer);
        passTimer = null;
      },
    };
  });

  const whileOn: Extension = [
    // The lint facility without a source: it holds and shows the marks the passes publish.
    linter(null),
    passes,
    lintGutter(),
    keymap.of([{ key: "F8", run: nextDiagnostic }]),
    EditorView.editorAttributes.of({ class: "writer-proofreading-on", style: "--writer-fit-proofreading-gutter: 1.1" }),
  ];

  return {
    extension: compartment.of(MARKS_GUTTER_SLOT),
    setEnabled(next, view) {
      // The switch is stored by its owner when the writer flips it, not here: the editor is also switched
      // off for read mode and read-only scripts, and at start-up before the stored setting is read.
      enabled = next;
      generation++;
      const on = next && !disposed;
      // The refresh effect schedules a pass even when the compartment already held the passes.
      view.dispatch({ effects: on ? [compartment.reconfigure(whileOn), refreshProofreading.of(null)] : compartment.reconfigure(MARKS_GUTTER_SLOT) });
      if (!on) {
        if (passTimer !== null) clearTimeout(passTimer);
        passTimer = null;
        report(DISABLED_STATUS);
      }
    },
    setStatusListener(next) {
      listener = next;
    },
    next: (view) => nextDiagnostic(view),
    previous: (view) => previousDiagnostic(view),
    count: (view) => (enabled ? marksIn(view) : 0),
    async dispose() {
      disposed = true;
      generation++;
      if (passTimer !== null) clearTimeout(passTimer);
      passTimer = null;
      await engine.dispose();
    },
  };
}
