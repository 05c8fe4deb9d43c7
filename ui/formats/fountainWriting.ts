// Writing converted lines as Fountain: escaping what the reader would take as markup, and forcing the
// element kind where plain Fountain would read a line as something else.
import { noteSpans } from "../screenplay";
import {
  isAllCaps, isSceneHeadingStart, isTransitionEnd, startsWithForcingCharacter, withoutParentheses,
} from "./screenplayPatterns";

// Counting every match would make a list as long as the text.
const occursTwice = (text: string, mark: string) => {
  const first = text.indexOf(mark);
  return first >= 0 && text.indexOf(mark, first + 1) >= 0;
};

/**
 * Keeps literal asterisks and underscores from reading as emphasis. Double brackets are left as written:
 * whether they would open a note depends on the text around them, which `withoutNotesFormed` looks at
 * once the whole script is written.
 */
export function escapeFountain(text: string): string {
  let out = text;
  if (occursTwice(out, "*")) out = out.replace(/\*/g, "\\*");
  if (occursTwice(out, "_")) out = out.replace(/_/g, "\\_");
  return out;
}

/**
 * The written script with the double brackets that would make a note kept apart ("[ [", "] ]"), and
 * every other bracket as it was: an unclosed "[[" is text, as typed. Every "[[" between a note's
 * brackets would pair with its "]]" too, so each is kept apart; brackets after the note are looked at
 * afresh.
 */
export function withoutNotesFormed(text: string): string {
  const spans = noteSpans(text);
  if (spans.length === 0) return text;
  let out = "";
  let from = 0;
  for (const [start, end] of spans) {
    out += `${text.slice(from, start)}${text.slice(start, end - 2).replace(/\[(?=\[)/g, "[ ")}] ]`;
    from = end;
  }
  return out + text.slice(from);
}

export const LONGEST_FORCED_CAPS_ACTION = 60;

/** Action that would read as a heading, a cue or a forced element gets "!". */
export function actionText(text: string, escaped = escapeFountain(text)): string {
  // Cut at the first line end: splitting would make a list of every line only to keep the first.
  const lineEnd = text.indexOf("\n");
  const firstLine = lineEnd < 0 ? text : text.slice(0, lineEnd);
  const force =
    startsWithForcingCharacter(text) ||
    (isAllCaps(firstLine) && firstLine.length <= LONGEST_FORCED_CAPS_ACTION) ||
    isSceneHeadingStart(text);
  return force ? `!${escaped}` : escaped;
}

export const cueText = (cue: string) => (isAllCaps(withoutParentheses(cue)) ? cue : `@${cue}`);
export const sceneHeadingText = (text: string) => (isSceneHeadingStart(text) ? text : `.${text}`);
export const transitionText = (text: string) => (isTransitionEnd(text) ? text : `> ${text}`);
export const centeredText = (text: string) => `> ${escapeFountain(text)} <`;
