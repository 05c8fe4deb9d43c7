import bidiFactory from "bidi-js";

/**
 * What the bidirectional algorithm (bidi-js) knows of single characters, kept at hand for the printed
 * runs: the text as the library is given it, each character's mirror, and whether a whole line is one the
 * algorithm puts wholly at one right-to-left level. Every answer comes from the library's own data.
 */

let library: ReturnType<typeof bidiFactory> | null = null;

/** The bidirectional library, made on first use. */
export function bidiLibrary(): ReturnType<typeof bidiFactory> {
  return (library ??= bidiFactory());
}

// The bidirectional library reads UTF-16 units one by one: a character beyond the first plane is given
// to it as two units of its own class (emoji and symbols are neutral, the right-to-left scripts'
// letters are right-to-left, any other is a left-to-right letter).
const ASTRAL = /[\u{10000}-\u{10ffff}]/gu;

function standInOfAstral(ch: string): string {
  const cp = ch.codePointAt(0)!;
  if (cp >= 0x1f000 && cp <= 0x1fbff) return "\ufffc\ufffc";
  if ((cp >= 0x10800 && cp <= 0x10fff) || (cp >= 0x1e800 && cp <= 0x1efff)) return "\u05d0\u05d0";
  return "AA";
}

/** A text as the bidirectional library is given it: the same UTF-16 length, each unit of its character's class. */
export function bidiUnits(text: string): string {
  return text.replace(ASTRAL, standInOfAstral);
}

// What one UTF-16 unit is to the algorithm, learnt from the library as units are met. Its direction on a
// line read wholly right to left (0: not yet known):
const UNKNOWN = 0;
/** A right-to-left letter (R or AL). */
const RIGHT_TO_LEFT = 1;
/** A character that takes the direction around it: marks, blanks, punctuation, separators, format characters. */
const FOLLOWS = 2;
/** A left-to-right letter, a number, a paragraph break or an explicit directional control. */
const OTHER = 3;
/** Flag beside the above: the unit has a mirror (a bracket, a quote) shown in its place right to left. */
const MIRRORED = 4;
/** The strong letter class of the unit, in the two bits from here: 0 none, then L, R, AL. */
const LETTER_SHIFT = 3;
const LETTER_CLASSES = ["L", "R", "AL"];
const LETTER_MASK = 3 << LETTER_SHIFT;
/** Flags beside the above: the unit opens an isolate (LRI, RLI, FSI), closes one (PDI), ends a paragraph (B). */
const OPENS_ISOLATE = 1 << 5;
const CLOSES_ISOLATE = 1 << 6;
const ENDS_PARAGRAPH = 1 << 7;

// Classes that never set a direction of their own nor start or end an embedding: with no number on the
// line, the weak ones among them (separators, terminators) turn neutral, and the marks take the class
// of what they follow.
const FOLLOWING_CLASSES = new Set(["NSM", "ON", "WS", "S", "BN", "ET", "ES", "CS"]);

// The kinds of the units met so far: a script asks for the same few hundred hundreds of thousands of times.
const knownUnits = new Uint8Array(0x10000);

function unitKind(unit: number): number {
  let kind = knownUnits[unit]!;
  if (kind === UNKNOWN) {
    const ch = String.fromCharCode(unit);
    const bidi = bidiLibrary();
    const name = bidi.getBidiCharTypeName(ch);
    kind = name === "R" || name === "AL" ? RIGHT_TO_LEFT : FOLLOWING_CLASSES.has(name) ? FOLLOWS : OTHER;
    if (bidi.getMirroredCharacter(ch) !== null) kind |= MIRRORED;
    kind |= (LETTER_CLASSES.indexOf(name) + 1) << LETTER_SHIFT;
    if (name === "LRI" || name === "RLI" || name === "FSI") kind |= OPENS_ISOLATE;
    else if (name === "PDI") kind |= CLOSES_ISOLATE;
    else if (name === "B") kind |= ENDS_PARAGRAPH;
    knownUnits[unit] = kind;
  }
  return kind;
}

/**
 * Whether the bidirectional algorithm puts every character of a line at the one right-to-left level:
 * its first strong letter is right to left and nothing on it is a left-to-right letter, a number, a
 * paragraph break or an explicit control. Every neutral and mark then resolves right to left, and the
 * line shows its characters in reverse, each mirrored where it has a mirror.
 */
export function readsWhollyRightToLeft(text: string): boolean {
  let strong = false;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    let kind: number;
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) {
      // Classed by the stand-in the library is given for it.
      kind = unitKind(standInOfAstral(text.slice(i, i + 2)).charCodeAt(0));
      i++;
    } else {
      kind = unitKind(unit);
    }
    const direction = kind & 3;
    if (direction === OTHER) return false;
    if (direction === RIGHT_TO_LEFT) strong = true;
  }
  return strong;
}

/** The mirror of a UTF-16 unit shown right to left (a bracket, a quote), or null if it has none. */
export function mirrorOf(unit: number): string | null {
  return unitKind(unit) & MIRRORED ? bidiLibrary().getMirroredCharacter(String.fromCharCode(unit)) : null;
}

type EmbeddingLevels = ReturnType<ReturnType<typeof bidiFactory>["getEmbeddingLevels"]>;

/**
 * The embedding levels the library resolves for a line, given to it with each row of strong letters of
 * one class (L, R or AL) cut to its first letter: nothing in the algorithm counts letters in a row, so
 * every letter of a row resolves as its first does, and the library reads a third of the units or less.
 */
export function embeddingLevels(text: string, direction?: "ltr" | "rtl"): EmbeddingLevels {
  const units = bidiUnits(text);
  // The units given to the library, and where each of them is in the line.
  let given = "";
  const at: number[] = [];
  let from = 0;
  let before = 0;
  for (let i = 0; i < units.length; i++) {
    const letter = (unitKind(units.charCodeAt(i)) & LETTER_MASK) >> LETTER_SHIFT;
    if (letter !== 0 && letter === before) {
      given += units.slice(from, i);
      from = i + 1;
    } else {
      at.push(i);
    }
    before = letter;
  }
  if (from === 0) return bidiLibrary().getEmbeddingLevels(units, direction);
  given += units.slice(from);
  const resolved = bidiLibrary().getEmbeddingLevels(given, direction);
  const levels = new Uint8Array(units.length);
  for (let k = 0; k < at.length; k++) levels.fill(resolved.levels[k]!, at[k]!, k + 1 < at.length ? at[k + 1]! : units.length);
  const paragraphs = resolved.paragraphs.map((p) => ({
    start: at[p.start]!,
    end: p.end + 1 < at.length ? at[p.end + 1]! - 1 : units.length - 1,
    level: p.level,
  }));
  return { levels, paragraphs };
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

// Right-to-left letters, or a control that opens a right-to-left stretch: only a text with one of them
// may read right to left.
export const RIGHT_TO_LEFT_TEXT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc\u202b\u202e\u2067\u200f\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

/**
 * Whether a paragraph reads right to left: its first strong letter (outside isolates) is a right-to-left
 * one, as the bidirectional algorithm decides a paragraph's direction. Every line it wraps into keeps it.
 */
export function paragraphRightToLeft(text: string): boolean {
  if (!RIGHT_TO_LEFT_TEXT.test(text)) return false;
  // The algorithm's own rule for a paragraph's level, read unit by unit from the library's classes
  // instead of resolving every level of the paragraph (which, for a long speech, costs more than
  // printing it): the first L, R or AL outside isolates, up to the first paragraph break.
  const units = bidiUnits(text);
  let isolates = 0;
  for (let i = 0; i < units.length; i++) {
    const kind = unitKind(units.charCodeAt(i));
    if (kind & ENDS_PARAGRAPH) return false;
    if (kind & OPENS_ISOLATE) isolates++;
    else if (kind & CLOSES_ISOLATE) {
      if (isolates > 0) isolates--;
    } else if (isolates === 0 && kind & LETTER_MASK) return (kind & LETTER_MASK) >> LETTER_SHIFT !== 1;
  }
  return false;
}
