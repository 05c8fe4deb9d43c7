/**
 * The completion list of the typing aids, kept out of the start-up script. Its module loads once the page
 * has painted and is idle, and each editor then takes in the real completion; until then no list opens
 * (the writer has not typed yet), and a Tab that asks for the list loads it at once and then opens it.
 */
import { Compartment, type Extension } from "@codemirror/state";
import { type EditorView, ViewPlugin } from "@codemirror/view";
import { afterPaintWhenIdle } from "../../scheduling/idleTime";

interface CompletionModule {
  screenplayCompletion: () => Extension;
  startCompletion: (view: EditorView) => boolean;
}

const LOAD_IDLE_TIMEOUT_MS = 500;

let loaded: CompletionModule | null = null;
let pending: Promise<CompletionModule> | null = null;

/** Loads the completion (once). */
export function loadCompletion(): Promise<CompletionModule> {
  if (loaded) return Promise.resolve(loaded);
  pending ??= Promise.all([import("./screenplayCompletion"), import("@codemirror/autocomplete")]).then(
    ([own, codemirror]) => (loaded = { screenplayCompletion: own.screenplayCompletion, startCompletion: codemirror.startCompletion }),
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

const slot = new Compartment();

/** Puts the real completion into `view` in place of the stand-in (a no-op when it is already there). */
function takeIn(view: EditorView, module: CompletionModule): void {
  if (slot.get(view.state) !== STAND_IN) return;
  view.dispatch({ effects: slot.reconfigure(module.screenplayCompletion()) });
}

const failed = (error: unknown) => console.error("editor: the completion could not be loaded", error);

const loadWhenIdle = ViewPlugin.define((view) => {
  let live = true;
  void afterPaintWhenIdle(LOAD_IDLE_TIMEOUT_MS)
    .then(loadCompletion)
    .then((module) => {
      if (live) takeIn(view, module);
    }, failed);
  return { destroy: () => void (live = false) };
});

const STAND_IN: Extension = loadWhenIdle;

/** The completion: the real one when its module is loaded, else the load after the paint. */
export function lazyScreenplayCompletion(): Extension {
  return slot.of(loaded ? loaded.screenplayCompletion() : STAND_IN);
}

/** Opens the completion list (loading the completion first when it is not there yet). */
export function openCompletion(view: EditorView): void {
  if (loaded && slot.get(view.state) !== STAND_IN) {
    loaded.startCompletion(view);
    return;
  }
  void loadCompletion().then((module) => {
    if (!view.dom.isConnected) return;
    takeIn(view, module);
    module.startCompletion(view);
  }, failed);
}
