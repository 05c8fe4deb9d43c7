/**
 * Findings that are no misspellings in a screenplay: the script's own character names (the words of its
 * cues, wherever they appear, "MARA" or "Mara's" in an action line) and words made of a number and a
 * suffix ("30s", "1970s", "2nd"), which the engine splits at the digits and would "correct" into a word
 * glued onto the number.
 */
import type { EditorState } from "@codemirror/state";
import { lineKindsField } from "../elementStyling";
import { canonicalCueName, lineByLine } from "../textModel";
import type { Finding } from "./findingMarks";

const NAME_WORD_SEPARATOR = /[^\p{L}\p{M}'’-]+/u;
const POSSESSIVE = /['’][sS]$/u;
const DIGIT = /\p{Nd}/u;
const BLANK = /\s/u;

function nameWordsOf(cue: string, into: Set<string>): void {
  for (const word of canonicalCueName(cue.trim().replace(/^@/, "")).split(NAME_WORD_SEPARATOR)) {
    const bare = word.replace(/^['’-]+|['’-]+$/gu, "");
    if (/\p{L}/u.test(bare)) into.add(bare);
  }
}

/** The words of every cue in the lines, in upper case. */
export function cueNameWords(lines: readonly string[]): Set<string> {
  const words = new Set<string>();
  const kindOf = lineByLine(lines);
  for (let i = 0; i < lines.length; i++) if (kindOf(i) === "character") nameWordsOf(lines[i], words);
  return words;
}

/** The cue words of the editor's script, from the editor's own line classification when it has one. */
export function scriptNameWords(state: EditorState): Set<string> {
  const kinds = state.field(lineKindsField, false)?.kinds;
  const words = new Set<string>();
  if (kinds && kinds.length === state.doc.lines) {
    kinds.forEach((kind, i) => {
      if (kind === "character") nameWordsOf(state.doc.line(i + 1).text, words);
    });
    return words;
  }
  return cueNameWords(state.doc.toString().split(/\r?\n/));
}

/** What the checks read of the text: one character at a time (a string, or the editor's document). */
export type CharacterSource = Pick<string, "charAt">;

/** True when the finding is a word glued to a number: the number's suffix, or a word and digits in one. */
export function isNumberWord(text: CharacterSource, finding: Pick<Finding, "from" | "to" | "problem">): boolean {
  return DIGIT.test(finding.problem) || DIGIT.test(text.charAt(finding.from - 1)) || DIGIT.test(text.charAt(finding.to));
}

/** True when the finding is one word that is (the possessive of) a word of the script's cues. */
export function isScriptName(problem: string, names: ReadonlySet<string>): boolean {
  if (BLANK.test(problem)) return false;
  const word = problem.replace(POSSESSIVE, "").replace(/^['’-]+|['’-]+$/gu, "").toUpperCase();
  return word !== "" && names.has(word);
}

/** Whether the finding is the script's own word rather than a misspelling. */
export function isScriptWord(text: CharacterSource, finding: Finding, names: ReadonlySet<string>): boolean {
  return isNumberWord(text, finding) || isScriptName(finding.problem, names);
}
