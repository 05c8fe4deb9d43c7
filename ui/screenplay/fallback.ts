// Tokens made line by line by the classifier, used when the tokenizer fails.

import { lineByLine, type LineKind } from "./classifier";
import { splitLines } from "./lines";
import type { ScriptToken } from "./types";

const TOKEN_TYPE: Partial<Record<LineKind, string>> = {
  "scene-heading": "scene_heading",
  character: "character",
  parenthetical: "parenthetical",
  dialogue: "dialogue",
  transition: "transition",
  lyrics: "lyrics",
  action: "action",
};

export function fallbackTokens(text: string): ScriptToken[] {
  const tokens: ScriptToken[] = [];
  const lines = splitLines(text);
  const kindOf = lineByLine(lines);
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const type = TOKEN_TYPE[kindOf(i)];
    if (!type) continue;
    let body = line.trim();
    if (type === "lyrics") body = body.replace(/^~ ?/, "");
    if (body === "") continue;
    tokens.push(type === "transition" ? { type, text: body, transition: body } : { type, text: body });
  }
  return tokens;
}
