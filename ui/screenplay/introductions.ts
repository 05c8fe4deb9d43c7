// Finds how an action line introduces a character: ‘JOHN (40s, tired) enters.’,
// ‘JOHN, a tired detective in his 50s, walks in.’ or ‘JOHN is a retired boxer.’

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

function patternsFor(name: string) {
  const own = `${NOT_AFTER_WORD}${escapeRegExp(name)}${NOT_BEFORE_WORD}`;
  return {
    parenthesis: new RegExp(`${own}${FURTHER_NAMES}\\s*[.?!,:\\-]*\\s*\\(([^)]+)\\)`, "iu"),
    apposition: new RegExp(`${own}\\s*,\\s*([^.!?]*)`, "iu"),
    description: new RegExp(`${own}\\s+(?:is|was)${NOT_BEFORE_WORD}\\s+([^.!?]*)`, "iu"),
  };
}

function beginsWithName(text: string, names: readonly string[]): boolean {
  return names.some(
    (name) => name !== "" && text.startsWith(name) && !/^[\p{L}\p{N}\p{M}_]/u.test(text.slice(name.length)),
  );
}

/** Finds introductions of `name` in action lines; matching ignores case. */
export function introductionFinder(name: string, otherNames: readonly string[]): (line: string) => string | null {
  if (name === "") return () => null;
  const patterns = patternsFor(name);
  return (line) => {
    const inParenthesis = patterns.parenthesis.exec(line);
    if (inParenthesis) {
      const intro = clean(inParenthesis[1]);
      if (intro !== "") return intro;
    }
    const apposition = patterns.apposition.exec(line);
    if (apposition && !beginsWithName(apposition[1], otherNames)) {
      const intro = clean(dropTrailingActionClauses(apposition[1]));
      if (intro !== "") return intro;
    }
    const description = patterns.description.exec(line);
    if (description) {
      const intro = clean(dropTrailingActionClauses(description[1]));
      if (intro !== "") return intro;
    }
    return null;
  };
}

/** The introduction of `name` in one action line, or null. */
export function introductionOf(line: string, name: string, otherNames: readonly string[]): string | null {
  return introductionFinder(name, otherNames)(line);
}
