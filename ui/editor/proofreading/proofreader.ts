/**
 * The proofreader of one editor: a compartment holding the lint facility with the screenplay-aware
 * source, its gutter and F8, the engine loaded on first use, and the status reported to the owner.
 */
import {
  type Diagnostic,
  diagnosticCount,
  forceLinting,
  lintGutter,
  linter,
  nextDiagnostic,
  previousDiagnostic,
} from "@codemirror/lint";
import { Compartment, type Extension, StateEffect } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import type { PreferenceStore } from "../../preferences/preferences";
import { createEngineSlot, type EngineSlotOptions } from "./engineSlot";
import { type Finding, findingKey, findingToMark, readFindings } from "./findingMarks";
import { type EngineFactory, pageEngineFactory } from "./harperEngine";
import { addToUserDictionary, readModelCached } from "./proofreadingPreferences";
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
}

/** Asks the lint facility to check again. */
const refreshProofreading = StateEffect.define<null>();

const LINT_OPTIONS = { language: "plaintext", dedup: true, isolateEnglish: false } as const;

export function createProofreader(store: PreferenceStore, options: ProofreaderOptions = {}): Proofreader {
  const compartment = new Compartment();
  const engine = createEngineSlot({ factory: options.factory ?? pageEngineFactory(), store, ...options.engine });
  const ignored = new Set<string>();
  let enabled = false;
  let disposed = false;
  let generation = 0;
  let listener: ((status: ProofreadingStatus) => void) | null = null;

  const report = (status: ProofreadingStatus) => listener?.(status);
  const active = () => enabled && !disposed;
  const marksIn = (view: EditorView) => diagnosticCount(view.state);

  function rerun(view: EditorView) {
    view.dispatch({ effects: refreshProofreading.of(null) });
    forceLinting(view);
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

  async function lintRun(view: EditorView): Promise<Diagnostic[]> {
    if (!active()) return [];
    const runGeneration = ++generation;
    const text = view.state.doc.toString();
    const masked = maskForProofreading(text);
    const downloading = engine.downloading || (!engine.requested && !readModelCached(store));
    report(downloading ? { state: "downloading", count: 0 } : { state: "loading", count: marksIn(view) });
    try {
      const loaded = await engine.request();
      const lints = await loaded.lint(masked, LINT_OPTIONS);
      const findings = readFindings(lints);
      const stale = !active() || runGeneration !== generation || view.state.doc.toString() !== text;
      if (stale) return [];
      const actions = markActions(view);
      const names = scriptNameWords(view.state);
      const marks: Diagnostic[] = [];
      for (const finding of findings) {
        if (ignored.has(findingKey(finding)) || isScriptWord(text, finding, names)) continue;
        const mark = findingToMark(finding, actions);
        if (mark) marks.push(mark);
      }
      report({ state: "ready", count: marks.length });
      return marks;
    } catch {
      if (active() && runGeneration === generation) report({ state: "error", count: 0 });
      return [];
    }
  }

  const whileOn: Extension = [
    linter(lintRun, {
      delay: LINT_DELAY_MS,
      needsRefresh: (update) => update.transactions.some((tr) => tr.effects.some((e) => e.is(refreshProofreading))),
    }),
    lintGutter(),
    keymap.of([{ key: "F8", run: nextDiagnostic }]),
    EditorView.editorAttributes.of({ class: "writer-proofreading-on", style: "--writer-fit-proofreading-gutter: 1.1" }),
  ];

  return {
    extension: compartment.of([]),
    setEnabled(next, view) {
      // The switch is stored by its owner when the writer flips it, not here: the editor is also switched
      // off for read mode and read-only scripts, and at start-up before the stored setting is read.
      enabled = next;
      generation++;
      const on = next && !disposed;
      // The refresh effect schedules a run even when the compartment already held the lint facility.
      view.dispatch({ effects: on ? [compartment.reconfigure(whileOn), refreshProofreading.of(null)] : compartment.reconfigure([]) });
      if (on) forceLinting(view);
      else report(DISABLED_STATUS);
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
      await engine.dispose();
    },
  };
}
