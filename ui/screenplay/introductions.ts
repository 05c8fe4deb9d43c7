// Finds how an action line introduces a character: ‘JOHN (40s, tired) enters.’,
// ‘JOHN, a tired detective in his 50s, walks in.’ or ‘JOHN is a retired boxer.’

import { lazyPattern } from "./lazyPattern";

/** A word is bounded by anything that is not a letter, digit, combining mark or "_" of any script. */
const NOT_AFTER_WORD = "(?<![\\p{L}\\p{N}\\p{M}_])";
const NOT_BEFORE_WORD = "(?![\\p{L}\\p{N}\\p{M}_])";

/** Names come from the script: every character that means something to a regular expression is escaped. */
export function escapeRegExp(text: string): string {
  return text.replace(/[\\^$.*+?()[\]{}|/]/g, "\\$&");
}

/** Any of the words as a whole word, optionally followed by more pattern text inside the word bounds. */
export function wholeWordPattern(words: readonly string[], flags: string, suffix = ""): RegExp {
  const alternatives = words.map(escapeRegExp).join("|");
  return new RegExp(`${NOT_AFTER_WORD}(?:${alternatives})${suffix}${NOT_BEFORE_WORD}`, flags);
}

export const ACTION_VERBS: readonly string[] = (
  "adjust answer appear approach arrive back blink block blow break breathe bring brush burst carry catch " +
  "check clear climb close come cross crouch cry cut dial drag draw drink drive drop duck eat embrace enter " +
  "exit fall find finish flinch flip fold follow freeze frown gesture get give glance go grab grin hand hang " +
  "have head hesitate hit hold hug hurry jump kick kiss kneel knock laugh lead lean leave lift light listen " +
  "lock look lower make march move nod notice open pace pass pause peer pick place point pour press pull " +
  "punch push put raise reach read remove return rise run rush say scan search set shake shove shout shrug " +
  "shut sigh sip sit slam slide slip smile speak spin stand stare start step stop straighten stride strike " +
  "stumble swallow take tap tear throw touch try tuck turn type wait wake walk watch wave whisper whistle " +
  "wince wipe write yank"
).split(" ");
const VERBS = new Set(ACTION_VERBS);

function isActionVerb(word: string): boolean {
  return (
    VERBS.has(word) ||
    (word.endsWith("es") && VERBS.has(word.slice(0, -2))) ||
    (word.endsWith("s") && VERBS.has(word.slice(0, -1)))
  );
}

function beginsWithActionVerb(piece: string): boolean {
  const word = /^\p{L}+/u.exec(piece)?.[0];
  if (!word) return false;
  // ‘head of security’ names a job, not an action.
  if (new RegExp(`^\\s+of${NOT_BEFORE_WORD}`, "iu").test(piece.slice(word.length))) return false;
  return isActionVerb(word.toLowerCase());
}

function dropTrailingActionClauses(text: string): string {
  const pieces = text.split(",").map((piece) => piece.trim());
  while (pieces.length > 0 && beginsWithActionVerb(pieces[pieces.length - 1])) pieces.pop();
  return pieces.join(", ");
}

function clean(text: string): string {
  return text
    .replace(/\s+/g, " ")
    .replace(/[\s,;:]+$/, "")
    .trim();
}

const FURTHER_NAMES = `(?:\\s*(?:,|and${NOT_BEFORE_WORD}|&|\\+)\\s*\\p{L}[\\p{L}\\p{N}'.\\-]*)*`;

// What may follow the name in each form of introduction. They are tried at each place the name stands
// (sticky), so no expression is compiled per name: scripts with hundreds of names stay fast.
const afterNamePatterns = {
  parenthesis: lazyPattern(() => new RegExp(`${FURTHER_NAMES}\\s*[.?!,:\\-]*\\s*\\(([^)]+)\\)`, "iuy")),
  apposition: lazyPattern(() => /\s*,\s*([^.!?]*)/iuy),
  description: lazyPattern(() => new RegExp(`\\s+(?:is|was)${NOT_BEFORE_WORD}\\s+([^.!?]*)`, "iuy")),
};

const wordChar = lazyPattern(() => /[\p{L}\p{N}\p{M}_]/u);

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** Whether the character (code point) that starts at `index` is a word character. */
export function wordCharAt(text: string, index: number): boolean {
  if (index < 0 || index >= text.length) return false;
  const end = isHighSurrogate(text.charCodeAt(index)) && isLowSurrogate(text.charCodeAt(index + 1)) ? index + 2 : index + 1;
  return wordChar().test(text.slice(index, end));
}

/** Whether the character (code point) that ends just before `index` is a word character. */
export function wordCharBefore(text: string, index: number): boolean {
  if (index <= 0 || index > text.length) return false;
  const start = isLowSurrogate(text.charCodeAt(index - 1)) && isHighSurrogate(text.charCodeAt(index - 2)) ? index - 2 : index - 1;
  return wordChar().test(text.slice(start, index));
}

/** Where `name` stands as a whole word in `text`; both already lower-cased. */
export function wholeWordStarts(text: string, name: string): number[] {
  const starts: number[] = [];
  if (name === "") return starts;
  for (let at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
    if (!wordCharBefore(text, at) && !wordCharAt(text, at + name.length)) starts.push(at);
  }
  return starts;
}

/** The other names an introduction may not begin with, looked up by the text's leading words. */
export interface OtherNames {
  has(name: string): boolean;
  /** Length of the longest name. */
  longest: number;
}

export function otherNamesOf(names: readonly string[]): OtherNames {
  const set = new Set(names.filter((name) => name !== ""));
  let longest = 0;
  for (const name of set) longest = Math.max(longest, name.length);
  return { has: (name) => set.has(name), longest };
}

/** Whether the text begins with one of the names (as written, case included), followed by a word end. */
function beginsWithName(text: string, names: OtherNames): boolean {
  const limit = Math.min(text.length, names.longest);
  for (let end = 1; end <= limit; end++) {
    if (!wordCharAt(text, end) && names.has(text.slice(0, end))) return true;
  }
  return false;
}

function afterName(pattern: RegExp, line: string, starts: readonly number[], nameLength: number): RegExpExecArray | null {
  for (const start of starts) {
    pattern.lastIndex = start + nameLength;
    const match = pattern.exec(line);
    if (match) return match;
  }
  return null;
}

/**
 * The introduction in an action line of a name that stands at `starts` (whole-word places, in order, as
 * positions of `line`); null when the line introduces it in none of the three forms.
 */
export function introductionAt(
  line: string,
  nameLength: number,
  starts: readonly number[],
  otherNames: OtherNames,
): string | null {
  if (starts.length === 0) return null;
  const inParenthesis = afterName(afterNamePatterns.parenthesis(), line, starts, nameLength);
  if (inParenthesis) {
    const intro = clean(inParenthesis[1]);
    if (intro !== "") return intro;
  }
  const apposition = afterName(afterNamePatterns.apposition(), line, starts, nameLength);
  if (apposition && !beginsWithName(apposition[1], otherNames)) {
    const intro = clean(dropTrailingActionClauses(apposition[1]));
    if (intro !== "") return intro;
  }
  const description = afterName(afterNamePatterns.description(), line, starts, nameLength);
  if (description) {
    const intro = clean(dropTrailingActionClauses(description[1]));
    if (intro !== "") return intro;
  }
  return null;
}

/**
 * Whole-word places of a name in a line, as positions of the line itself. Matching ignores case; where
 * lower-casing changes the line's length (a few letters outside Latin scripts), a slower search keeps the
 * positions right.
 */
export function nameStartsIn(line: string, name: string): number[] {
  const lower = line.toLowerCase();
  if (lower.length === line.length) return wholeWordStarts(lower, name.toLowerCase());
  const starts: number[] = [];
  const pattern = new RegExp(escapeRegExp(name), "giu");
  for (let m = pattern.exec(line); m; m = pattern.exec(line)) {
    if (!wordCharBefore(line, m.index) && !wordCharAt(line, m.index + m[0].length)) starts.push(m.index);
    pattern.lastIndex = m.index + 1;
  }
  return starts;
}

/** Finds introductions of `name` in action lines; matching ignores case. */
export function introductionFinder(name: string, otherNames: readonly string[]): (line: string) => string | null {
  if (name === "") return () => null;
  const others = otherNamesOf(otherNames);
  return (line) => introductionAt(line, name.length, nameStartsIn(line, name), others);
}

/** The introduction of `name` in one action line, or null. */
export function introductionOf(line: string, name: string, otherNames: readonly string[]): string | null {
  return introductionFinder(name, otherNames)(line);
}
