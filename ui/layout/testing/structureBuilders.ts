// Small builders for hand-made script structures in tests: each takes the source line it starts on.
import type { DialogueUnit, ScriptBlock, ScriptStructure, ScriptToken, TitlePageFields } from "../model";

let sceneCounter = 0;

export function structure(...blocks: ScriptBlock[]): ScriptStructure {
  sceneCounter = 0;
  return { titlePage: null, blocks };
}

export function withTitlePage(fields: Partial<TitlePageFields>, s: ScriptStructure): ScriptStructure {
  const titlePage: TitlePageFields = {
    title: null, credit: null, authors: [], source: null, draftDate: null, contact: null,
    copyright: null, revision: null, notes: null, rest: {}, ...fields,
  };
  return { ...s, titlePage };
}

export function element(type: string, text: string, line?: number, extra: Partial<ScriptToken> = {}): ScriptBlock {
  return { kind: "element", token: { type, text, source_line: line, ...extra } };
}

export const action = (text: string, line?: number) => element("action", text, line);
export const pageBreak = () => element("page_break", "");

export function heading(text: string, line?: number, extra: Partial<ScriptToken> = {}): ScriptBlock {
  sceneCounter += 1;
  return element("scene_heading", text, line, { scene_no: sceneCounter, ...extra });
}

/** Lines of action, "a1" … "aN", as one block. */
export function actionLines(n: number, line?: number): ScriptBlock {
  return action(Array.from({ length: n }, (_, i) => `a${i + 1}`).join("\n"), line);
}

type Part = [type: "dialogue" | "parenthetical" | "lyrics", text: string, line?: number];

export function unit(cue: string | null, parts: Part[], cueLine?: number): DialogueUnit {
  const m = cue === null ? null : /^([^(]*?)\s*(\(.+\))\s*$/.exec(cue);
  const character = cue === null ? null : { type: "character", text: cue, source_line: cueLine };
  const partTokens = parts.map(([type, text, line]) => ({ type, text, source_line: line }));
  return {
    character,
    characterName: cue === null ? "" : m && m[1] ? m[1].trim() : cue,
    extension: m && m[1] ? m[2] : null,
    parts: partTokens,
    tokens: character ? [character, ...partTokens] : partTokens,
  };
}

export function speech(cue: string | null, parts: Part[], cueLine?: number): ScriptBlock {
  return { kind: "dialogue", unit: unit(cue, parts, cueLine) };
}

/** A speech of `n` one-line dialogue parts "d1" … "dN". */
export function speechLines(cue: string, n: number, line?: number): ScriptBlock {
  const parts: Part[] = Array.from({ length: n }, (_, i) => ["dialogue", `d${i + 1}`, line === undefined ? undefined : line + 1 + i]);
  return speech(cue, parts, line);
}

export function dual(left: DialogueUnit[], right: DialogueUnit[]): ScriptBlock {
  return { kind: "dual_dialogue", columns: [left, right] };
}
