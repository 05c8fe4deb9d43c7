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

export function layoutOfTokens(tokens: readonly ScriptToken[]): ScreenplayLayout {
  const structure = structureOfTokens(tokens);
  const entry = made.get(tokens)!;
  return (entry.layout ??= layoutScreenplay(structure));
}
