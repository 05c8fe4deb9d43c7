import type { ScriptToken } from "./types";

/**
 * A copy of a token with its fields set one by one. Copies made with object spread are much slower to
 * extend with further fields in V8, and the parse pipeline extends every token.
 */
export function copyToken(token: ScriptToken): ScriptToken {
  const copy: ScriptToken = { type: token.type };
  if (token.text !== undefined) copy.text = token.text;
  if (token.is_title !== undefined) copy.is_title = token.is_title;
  if (token.scene_number !== undefined) copy.scene_number = token.scene_number;
  if (token.dual !== undefined) copy.dual = token.dual;
  if (token.depth !== undefined) copy.depth = token.depth;
  if (token.scene_no !== undefined) copy.scene_no = token.scene_no;
  if (token.line_no !== undefined) copy.line_no = token.line_no;
  if (token.source_line !== undefined) copy.source_line = token.source_line;
  if (token.transition !== undefined) copy.transition = token.transition;
  return copy;
}
