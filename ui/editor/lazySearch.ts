/**
 * The editor's find panel and its keys, kept out of the start-up script. The search module loads once
 * the page has painted and is idle, and each editor then takes in the real extension; a search key
 * pressed before that loads the module at once and then runs its command, so every key works from the
 * first moment.
 */
import { Compartment, type Extension } from "@codemirror/state";
import { EditorView, keymap, ViewPlugin, type Command, type KeyBinding } from "@codemirror/view";
import { afterPaintWhenIdle } from "../scheduling/idleTime";
import { loadOnce } from "../scheduling/loadOnce";

type SearchModule = typeof import("@codemirror/search");
type SearchCommand = "openSearchPanel" | "findNext" | "findPrevious" | "selectSelectionMatches" | "gotoLine" | "selectNextOccurrence";

const LOAD_IDLE_TIMEOUT_MS = 500;

const searchCode = loadOnce(() => import("@codemirror/search"));

/** Loads the search module (once). */
export const loadSearch = (): Promise<SearchModule> => searchCode.load();

const slot = new Compartment();

/** The find panel at the top, with the search keys. */
const realSearch = (module: SearchModule): Extension => [keymap.of(module.searchKeymap), module.search({ top: true })];

/** Puts the real search into `view` in place of the stand-in (a no-op when it is already there). */
function takeIn(view: EditorView, module: SearchModule): void {
  if (slot.get(view.state) !== STAND_IN) return;
  view.dispatch({ effects: slot.reconfigure(realSearch(module)) });
}

/** Before the module is there: the same keys load it, take it in and run their command. */
function standIn(name: SearchCommand): Command {
  return (view) => {
    void loadSearch().then(
      (module) => {
        if (!view.dom.isConnected) return;
        takeIn(view, module);
        module[name](view);
      },
      (error: unknown) => console.error("editor: the search could not be loaded", error),
    );
    return true;
  };
}

const STAND_IN_KEYS: readonly KeyBinding[] = [
  { key: "Mod-f", run: standIn("openSearchPanel"), scope: "editor search-panel", preventDefault: true },
  { key: "F3", run: standIn("findNext"), shift: standIn("findPrevious"), scope: "editor search-panel", preventDefault: true },
  { key: "Mod-g", run: standIn("findNext"), shift: standIn("findPrevious"), scope: "editor search-panel", preventDefault: true },
  { key: "Mod-Shift-l", run: standIn("selectSelectionMatches") },
  { key: "Mod-Alt-g", run: standIn("gotoLine") },
  { key: "Mod-d", run: standIn("selectNextOccurrence"), preventDefault: true },
];

/** Loads the module after the paint and takes it into the editor. */
const loadWhenIdle = ViewPlugin.define((view) => {
  let live = true;
  void afterPaintWhenIdle(LOAD_IDLE_TIMEOUT_MS)
    .then(loadSearch)
    .then(
      (module) => {
        if (live) takeIn(view, module);
      },
      (error: unknown) => console.error("editor: the search could not be loaded", error),
    );
  return { destroy: () => void (live = false) };
});

const STAND_IN: Extension = [keymap.of(STAND_IN_KEYS), loadWhenIdle];

/**
 * The search: the real extension when the module is already loaded (a later editor, a replaced
 * document), else the stand-in keys and the load after the paint. Goes where the search keys belong
 * among the editor's keymaps.
 */
export function lazySearch(): Extension {
  const loaded = searchCode.loaded();
  if (loaded) return slot.of(realSearch(loaded));
  return slot.of(STAND_IN);
}
