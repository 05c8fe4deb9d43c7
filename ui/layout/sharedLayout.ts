import { layoutScreenplay } from "./layoutScreenplay";
import { buildScriptStructure, type ScriptToken } from "./model";
import type { ScreenplayLayout } from "./types";

/**
 * The layout of a parsed token list as the read view and the PDF export show it (title page included,
 * no options), made once per list: the page map, the read view and an export of the same parse share it.
 * Parsed token lists are never changed after the parse, so the list itself is the key.
 */
const layouts = new WeakMap<readonly ScriptToken[], ScreenplayLayout>();

export function layoutOfTokens(tokens: readonly ScriptToken[]): ScreenplayLayout {
  let layout = layouts.get(tokens);
  if (!layout) layouts.set(tokens, (layout = layoutScreenplay(buildScriptStructure(tokens))));
  return layout;
}
