/**
 * The proofreader, kept out of the start-up script: its module (with the lint facility) loads once the
 * editor has switched proofreading on and the page has painted, and the engine then starts as before,
 * once the page is idle. Until the module is there no mark exists, so moving between marks has nothing to
 * do and the count is 0.
 */
import { Compartment, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { PreferenceStore } from "../../preferences/preferences";
import { afterPaintWhenIdle } from "../../scheduling/idleTime";
import type { Proofreader, ProofreaderOptions } from "./proofreader";
import { MARKS_GUTTER_SLOT } from "./marksGutterSlot";
import { DISABLED_STATUS, type ProofreadingStatus } from "./proofreadingStatus";
// With the start-up styles: the stand-in gutter below takes the marks' gutter's width from the first paint.
import "./proofreading.css";

/** The module loads once the page has painted and is idle, or this long after the paint at the latest. */
const MODULE_START_IDLE_TIMEOUT_MS = 150;

export interface LazyProofreaderOptions extends ProofreaderOptions {
  /** Resolves when the module may load (default: once the page has painted and is idle). */
  moduleStart?: () => Promise<void>;
}

/**
 * While the module loads with proofreading on: the marks' gutter, empty, and the editor's class, so that
 * the text does not move when the real proofreader takes their place.
 */
const STAND_IN: Extension = [MARKS_GUTTER_SLOT, EditorView.editorAttributes.of({ class: "writer-proofreading-on" })];

export function createLazyProofreader(store: PreferenceStore, options: LazyProofreaderOptions = {}): Proofreader {
  const { moduleStart = () => afterPaintWhenIdle(MODULE_START_IDLE_TIMEOUT_MS), ...proofreaderOptions } = options;
  // Holds the real proofreader's extension once it is loaded (also in a state made afresh later).
  const compartment = new Compartment();
  let real: Proofreader | null = null;
  let loading: Promise<Proofreader | null> | null = null;
  let listener: ((status: ProofreadingStatus) => void) | null = null;
  let disposed = false;
  // The latest switch asked for while the module loads.
  let wanted: { enabled: boolean; view: EditorView } | null = null;

  function switchReal(proofreader: Proofreader, enabled: boolean, view: EditorView) {
    if (compartment.get(view.state) !== proofreader.extension) {
      view.dispatch({ effects: compartment.reconfigure(proofreader.extension) });
    }
    proofreader.setEnabled(enabled, view);
  }

  function load(): Promise<Proofreader | null> {
    loading ??= moduleStart()
      .then(() => import("./proofreader"))
      .then(
        (module) => {
          if (disposed) return null;
          real = module.createProofreader(store, proofreaderOptions);
          real.setStatusListener(listener);
          return real;
        },
        (error: unknown) => {
          loading = null;
          throw error;
        },
      );
    return loading;
  }

  return {
    extension: compartment.of(MARKS_GUTTER_SLOT),
    setEnabled(enabled, view) {
      if (real) {
        switchReal(real, enabled, view);
        return;
      }
      wanted = { enabled, view };
      const holding = compartment.get(view.state);
      const target = enabled ? STAND_IN : MARKS_GUTTER_SLOT;
      if (holding !== undefined && holding !== target) view.dispatch({ effects: compartment.reconfigure(target) });
      if (!enabled) {
        listener?.(DISABLED_STATUS);
        return;
      }
      void load().then(
        (proofreader) => {
          const asked = wanted;
          wanted = null;
          if (!proofreader || !asked || !asked.view.dom.isConnected) return;
          switchReal(proofreader, asked.enabled, asked.view);
        },
        (error: unknown) => {
          console.error("editor: the proofreader could not be loaded", error);
          listener?.({ state: "error", count: 0 });
        },
      );
    },
    setStatusListener(next) {
      listener = next;
      real?.setStatusListener(next);
    },
    next: (view) => real?.next(view) ?? false,
    previous: (view) => real?.previous(view) ?? false,
    count: (view) => real?.count(view) ?? 0,
    async dispose() {
      disposed = true;
      wanted = null;
      await real?.dispose();
    },
  };
}
