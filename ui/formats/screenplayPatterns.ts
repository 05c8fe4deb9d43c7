// The shapes of printed screenplay lines, shared by the PDF, Word and Final Draft readers.

/** INT, EXT, INT/EXT, EXT/INT, I/E, E/I (dots optional) or EST., then white space, a dot or the end. */
export const SCENE_HEADING_START = /^(?:(?:INT\.?\/EXT|EXT\.?\/INT|I\.?\/E|E\.?\/I|INT|EXT)\.?|EST\.)(?=\s|\.|$)/i;
const TRANSITION_END = /(?:\bTO:|^(?:FADE OUT\.|CUT TO BLACK\.|FADE TO BLACK\.))$/;
const TRANSITION_START =
  /^(?:FADE (?:IN|OUT|TO)|CUT TO|SMASH CUT|MATCH CUT|HARD CUT|DISSOLVE|IRIS (?:IN|OUT)|WIPE TO|TIME CUT|INTERCUT|BACK TO)\b/;
const MORE_LINE = /^\(\s*MORE\s*\)$/i;
const CONTINUED_SUFFIX = /\(\s*(?:CONT['\u2019]?D|CONTINUED)\s*\)$/i;
const CONTINUED_LINE = /^\(?CONTINUED(?::|\)|:\)|\):)?$/i;
const NUMBER_LINE = /^\d+[A-Z]?[.)]?$/;
const FORCING_START = /^[.>~#=!@]/;
const CREDIT_LINE = /^(?:written and directed by|written by|screenplay by|story by|created by|teleplay by|by)$/i;
const DATE_LIKE =
  /\b\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}\b|\b(?:january|february|march|april|may|june|july|august|september|october|november|december|draft|revision)\b/i;

export const isSceneHeadingStart = (text: string) => SCENE_HEADING_START.test(text);
export const isTransitionEnd = (text: string) => TRANSITION_END.test(text);
export const isTransitionStart = (text: string) => TRANSITION_START.test(text);
export const isTransitionShape = (text: string) => isTransitionStart(text) || isTransitionEnd(text);
export const isMoreLine = (text: string) => MORE_LINE.test(text);
export const hasContinuedSuffix = (text: string) => CONTINUED_SUFFIX.test(text);
export const isContinuedLine = (text: string) => CONTINUED_LINE.test(text);
export const isNumberLine = (text: string) => NUMBER_LINE.test(text);
export const startsWithForcingCharacter = (text: string) => FORCING_START.test(text);
export const isCreditLine = (text: string) => CREDIT_LINE.test(text);
export const isDateLike = (text: string) => DATE_LIKE.test(text);

/** The longest a margin mark (a page number, a revision mark) can be. */
export const LONGEST_MARK = 8;
/** Two lower-case letters in a row: a piece of text holding them is never a margin mark. */
export const LOWER_CASE_PAIR = /\p{Ll}{2}/u;

/** At most 8 characters and no two lower-case letters in a row (page numbers, revision marks). */
export const isShortCaps = (text: string) => text.length <= LONGEST_MARK && !LOWER_CASE_PAIR.test(text);

/** Has a capital letter and nothing that upper-casing would change. */
export const isAllCaps = (text: string) => /\p{Lu}/u.test(text) && text === text.toUpperCase();

/** Removes every parenthesised group ("JOHN (V.O.)" → "JOHN"). */
export const withoutParentheses = (text: string) => text.replace(/\([^()]*\)/g, "").trim();

/** The speaker a cue names: no continued mark, no final parenthesised group, upper case. */
export function cueName(text: string): string {
  return text
    .replace(CONTINUED_SUFFIX, "")
    .trimEnd()
    .replace(/\([^()]*\)$/, "")
    .trim()
    .toUpperCase();
}
