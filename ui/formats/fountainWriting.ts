// Writing converted lines as Fountain: escaping what the reader would take as markup, and forcing the
// element kind where plain Fountain would read a line as something else.
import {
  isAllCaps, isSceneHeadingStart, isTransitionEnd, startsWithForcingCharacter, withoutParentheses,
} from "./screenplayPatterns";

// Counting every match would make a list as long as the text.
const occursTwice = (text: string, mark: string) => {
  const first = text.indexOf(mark);
  return first >= 0 && text.indexOf(mark, first + 1) >= 0;
};

/** Keeps literal asterisks, underscores and double brackets from reading as emphasis or notes. */
export function escapeFountain(text: string): string {
  let out = text;
  if (occursTwice(out, "*")) out = out.replace(/\*/g, "\\*");
  if (occursTwice(out, "_")) out = out.replace(/_/g, "\\_");
  return out.replace(/\[\[/g, "[ [").replace(/\]\]/g, "] ]");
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
