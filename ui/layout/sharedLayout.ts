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

// Every printed line of a layout is an object: a document of a million lines laid out and held beside
// its text, its parse and the editor's copy would keep hundreds of megabytes for a read view or an
// export that may never be asked for. The layout of a parse with more text than this (about two
// thousand full pages) is not kept: its page map is counted without holding printed lines, and the read
// view or an export lays it out when asked (the read view keeps its own while it shows it).
const KEPT_LAYOUT_CHARACTERS = 4_000_000;

/** Whether the parse has too much text for its layout to be kept. */
export function isTooLongToKeep(tokens: readonly ScriptToken[]): boolean {
  let characters = 0;
  for (const token of tokens) {
    characters += (token.text ?? token.transition ?? "").length;
    if (characters > KEPT_LAYOUT_CHARACTERS) return true;
  }
  return false;
}

export function structureOfTokens(tokens: readonly ScriptToken[]): ScriptStructure {
  let entry = made.get(tokens);
  if (!entry) made.set(tokens, (entry = { structure: buildScriptStructure(tokens) }));
  return entry.structure;
}

export function layoutOfTokens(tokens: readonly ScriptToken[]): ScreenplayLayout {
  const structure = structureOfTokens(tokens);
  const entry = made.get(tokens)!;
  if (entry.layout) return entry.layout;
  const layout = layoutScreenplay(structure);
  if (!isTooLongToKeep(tokens)) entry.layout = layout;
  return layout;
}
