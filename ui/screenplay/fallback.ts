// Tokens made line by line by the classifier, used when the tokenizer fails.

import { classifyLine, createLineState, type LineKind } from "./classifier";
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
  const state = createLineState();
  const tokens: ScriptToken[] = [];
  for (const line of splitLines(text)) {
    const type = TOKEN_TYPE[classifyLine(line, state)];
    if (!type) continue;
    let body = line.trim();
    if (type === "lyrics") body = body.replace(/^~ ?/, "");
    if (body === "") continue;
    tokens.push(type === "transition" ? { type, text: body, transition: body } : { type, text: body });
  }
  return tokens;
}
