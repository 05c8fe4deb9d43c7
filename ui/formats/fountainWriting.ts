// Writing converted lines as Fountain: escaping what the reader would take as markup, and forcing the
// element kind where plain Fountain would read a line as something else.
import {
  isAllCaps, isSceneHeadingStart, isTransitionEnd, startsWithForcingCharacter, withoutParentheses,
} from "./screenplayPatterns";

/** Keeps literal asterisks, underscores and double brackets from reading as emphasis or notes. */
export function escapeFountain(text: string): string {
  let out = text;
  if ((out.match(/\*/g)?.length ?? 0) >= 2) out = out.replace(/\*/g, "\\*");
  if ((out.match(/_/g)?.length ?? 0) >= 2) out = out.replace(/_/g, "\\_");
  return out.replace(/\[\[/g, "[ [").replace(/\]\]/g, "] ]");
}

export const LONGEST_FORCED_CAPS_ACTION = 60;

/** Action that would read as a heading, a cue or a forced element gets "!". */
export function actionText(text: string, escaped = escapeFountain(text)): string {
  const firstLine = text.split("\n")[0];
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
