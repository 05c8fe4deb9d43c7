import { layoutScreenplay } from "./layoutScreenplay";
import { buildScriptStructure, type ScriptStructure, type ScriptToken } from "./model";
import type { ScreenplayLayout } from "./types";

/**
 * The structure and the layout of a parsed token list as the read view and the PDF export show it
 * (title page included, no options), made once per list: the page map, the read view and an export of
 * the same parse share them. Parsed token lists are never changed after the parse, so the list itself is
 * the key.
 */
const made = new WeakMap<readonly ScriptToken[], { structure: ScriptStructure; layout?: ScreenplayLayout }>();

export function structureOfTokens(tokens: readonly ScriptToken[]): ScriptStructure {
  let entry = made.get(tokens);
  if (!entry) made.set(tokens, (entry = { structure: buildScriptStructure(tokens) }));
  return entry.structure;
}

// A layout is kept for the next use of the same parse only up to this many pages: every printed line is
// an object, and a document of a million lines held so, beside its text, its parse and the editor's
// copy, would keep hundreds of megabytes for a read view or an export that may never be asked for. A
// longer one is laid out again when asked (the read view keeps its own while it shows it).
export const KEPT_LAYOUT_PAGES = 2000;

export function layoutOfTokens(tokens: readonly ScriptToken[]): ScreenplayLayout {
  const structure = structureOfTokens(tokens);
  const entry = made.get(tokens)!;
  if (entry.layout) return entry.layout;
  const layout = layoutScreenplay(structure);
  if (layout.pages.length <= KEPT_LAYOUT_PAGES) entry.layout = layout;
  return layout;
}
