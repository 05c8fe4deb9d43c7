/**
 * Turning a line into another screenplay element. Every result is checked against both the line
 * classifier and the tokenizer, so that what the editor shows and what layout and exports see agree;
 * when the plain text would not be recognised, Fountain's forcing mark is added.
 */
import { classifyLine, createLineState, parseScreenplay, type LineKind } from "../textModel";

export { isTitlePageLine } from "../titlePage";

export type CycleKind = "action" | "character" | "scene-heading" | "transition";

/** Tab moves forward through this circle, Shift-Tab backward. */
export const ELEMENT_CYCLE: readonly CycleKind[] = ["action", "character", "scene-heading", "transition"];

const TOKEN_TYPE: Record<CycleKind, string> = {
  action: "action",
  character: "character",
  "scene-heading": "scene_heading",
  transition: "transition",
};

export function isCycleKind(kind: LineKind): kind is CycleKind {
  return (ELEMENT_CYCLE as readonly string[]).includes(kind);
}

export function verifiesAs(text: string, kind: CycleKind): boolean {
  if (classifyLine(text, createLineState("empty")) !== kind) return false;
  // A cue is only a cue to the tokenizer when someone speaks under it.
  const source = kind === "character" ? `${text}\nHello.` : text;
  const first = parseScreenplay(source).tokens.find((token) => token.type !== "dialogue_begin");
  return first?.type === TOKEN_TYPE[kind];
}

export function stripForcing(text: string): string {
  return text
    .trim()
    .replace(/^[!@>]\s*/, "")
    .replace(/^\.(?!\.)/, "")
    .trim();
}

const CONVERTERS: Record<CycleKind, (stripped: string) => string> = {
  action: (text) => (verifiesAs(text, "action") ? text : `!${text}`),
  character: (text) => {
    const upper = text.toUpperCase();
    return verifiesAs(upper, "character") ? upper : `@${upper}`;
  },
  "scene-heading": (text) => {
    const upper = text.toUpperCase();
    return verifiesAs(upper, "scene-heading") ? upper : `.${upper}`;
  },
  transition: (text) => {
    const upper = text.toUpperCase();
    return verifiesAs(upper, "transition") ? upper : `> ${upper}`;
  },
};

/** The text written as the given element, forced where needed; `stripped` carries no forcing mark. */
export function convertTo(kind: CycleKind, stripped: string): string {
  return CONVERTERS[kind](stripped);
}

export interface CueLine {
  text: string;
  insertBlankLineBefore: boolean;
  insertBlankLineAfter: boolean;
}

export function cueFromLine({ text, previousLineBlank }: { text: string; previousLineBlank: boolean }): CueLine | null {
  const stripped = stripForcing(text);
  if (stripped === "") return null;
  return { text: convertTo("character", stripped), insertBlankLineBefore: !previousLineBlank, insertBlankLineAfter: false };
}
