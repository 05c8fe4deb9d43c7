// A printed line put back in the order it was typed. A page shows a line with right-to-left letters in
// the order the Unicode bidirectional algorithm gives; the runs of a line, read left to right, are that
// shown order. Applying the same algorithm (with the line's direction) to the shown order undoes it.
import bidiFactory from "bidi-js";

// Right-to-left letters: only a line with one of them was reordered.
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;

let bidi: ReturnType<typeof bidiFactory> | null = null;
const library = () => (bidi ??= bidiFactory());

export const hasRightToLeft = (text: string) => RIGHT_TO_LEFT.test(text);

type Strong = "L" | "R" | null;

function strongOf(ch: string): Strong {
  const type = library().getBidiCharTypeName(ch);
  return type === "L" ? "L" : type === "R" || type === "AL" ? "R" : null;
}

/** Right-to-left strong letters minus left-to-right ones: which way most of a text reads. */
export function directionBalance(text: string): number {
  if (!hasRightToLeft(text)) return 0;
  let balance = 0;
  for (const ch of text) {
    const strong = strongOf(ch);
    if (strong === "R") balance += 1;
    else if (strong === "L") balance -= 1;
  }
  return balance;
}

// The library reads UTF-16 units one by one: a character beyond the first plane stands in as two units
// of its own class (emoji and symbols neutral, right-to-left scripts' letters right to left, others left
// to right), as the page writer gives it.
const ASTRAL = /[\u{10000}-\u{10ffff}]/gu;
function standInOfAstral(ch: string): string {
  const cp = ch.codePointAt(0)!;
  if (cp >= 0x1f000 && cp <= 0x1fbff) return "\ufffc\ufffc";
  if ((cp >= 0x10800 && cp <= 0x10fff) || (cp >= 0x1e800 && cp <= 0x1efff)) return "\u05d0\u05d0";
  return "AA";
}

/**
 * The direction a line was laid out in, from its shown order: the page lays a line out in the direction
 * of its first typed strong letter, which a left-to-right line shows at its left end and a right-to-left
 * one at its right end. When both readings fit (a left-to-right letter leftmost and a right-to-left one
 * rightmost), `ambiguousRtl` decides.
 */
function isRightToLeft(shown: string, ambiguousRtl: boolean): boolean {
  const chars = Array.from(shown);
  let leftmost: Strong = null;
  for (let i = 0; i < chars.length && leftmost === null; i++) leftmost = strongOf(chars[i]!);
  let rightmost: Strong = null;
  for (let i = chars.length - 1; i >= 0 && rightmost === null; i--) rightmost = strongOf(chars[i]!);
  const ltrFits = leftmost !== "R";
  const rtlFits = rightmost === "R";
  if (ltrFits && rtlFits) return ambiguousRtl;
  return rtlFits || (!ltrFits && ambiguousRtl);
}

/**
 * Where a line's characters came from: the run (by number) each belongs to, or -1 for a blank that is a
 * gap between runs; and whether a run is in the document's own face.
 */
export interface ShownRuns {
  runOf: readonly number[];
  ownFace: (run: number) => boolean;
}

/**
 * The embedding levels of a shown line, as the page had them. The algorithm run over the shown order
 * resolves blanks by the neighbours they have there, which are not those they were typed between; the
 * page's runs tell better: a blank between two runs of the document's face at one left-to-right level
 * was a run of its own because it read the other way (it stood between a number and a word of
 * right-to-left text).
 */
function shownLevels(shown: string, computed: Uint8Array, runs: ShownRuns | undefined): Uint8Array {
  if (!runs) return computed;
  const levels = Uint8Array.from(computed);
  const n = shown.length;
  for (let start = 0; start < n; ) {
    let end = start;
    if (runs.runOf[start] === -1) {
      while (end + 1 < n && runs.runOf[end + 1] === -1) end++;
      const before = runs.runOf[start - 1];
      const after = runs.runOf[end + 1];
      const level = levels[start - 1];
      if (
        before !== undefined && after !== undefined && before >= 0 && after >= 0 && runs.ownFace(before) && runs.ownFace(after) &&
        level !== undefined && level >= 2 && level % 2 === 0 && levels[end + 1] === level
      ) {
        for (let i = start; i <= end; i++) levels[i] = level - 1;
      }
    }
    start = end + 1;
  }
  return levels;
}

/** The line in the order it was typed, from the order it is shown in (and the runs it was shown in). */
export function typedOrder(shown: string, ambiguousRtl = true, runs?: ShownRuns): string {
  if (!hasRightToLeft(shown)) return shown;
  const rtl = isRightToLeft(shown, ambiguousRtl);
  const b = library();
  const computed = b.getEmbeddingLevels(shown.replace(ASTRAL, standInOfAstral), rtl ? "rtl" : "ltr");
  const levels = shownLevels(shown, computed.levels, runs);
  // Each stretch at a level or above is reversed, from the highest level down to the lowest odd one.
  const order = Array.from({ length: shown.length }, (_, i) => i);
  let highest = 0;
  let lowestOdd = 255;
  for (const level of levels) {
    highest = Math.max(highest, level);
    if (level % 2 === 1) lowestOdd = Math.min(lowestOdd, level);
  }
  for (let level = highest; level >= lowestOdd && level > 0; level--) {
    for (let i = 0; i < order.length; ) {
      if (levels[order[i]!]! < level) {
        i++;
        continue;
      }
      let end = i;
      while (end + 1 < order.length && levels[order[end + 1]!]! >= level) end++;
      for (let a = i, z = end; a < z; a++, z--) [order[a], order[z]] = [order[z]!, order[a]!];
      i = end + 1;
    }
  }
  const mirrored = b.getMirroredCharactersMap(shown, levels);
  let out = "";
  for (const i of order) {
    const unit = shown.charCodeAt(i);
    if (unit >= 0xdc00 && unit <= 0xdfff && i > 0 && isHighSurrogate(shown.charCodeAt(i - 1))) continue;
    if (isHighSurrogate(unit)) {
      out += String.fromCodePoint(shown.codePointAt(i)!);
      continue;
    }
    out += mirrored.get(i) ?? shown[i];
  }
  return out;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
