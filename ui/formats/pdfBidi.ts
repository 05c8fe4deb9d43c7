// A printed line put back in the order it was typed. A page shows a line with right-to-left letters in
// the order the Unicode bidirectional algorithm gives; the runs of a line, read left to right, are that
// shown order. Applying the same algorithm (with the line's direction) to the shown order undoes it.
import bidiFactory from "bidi-js";
import { bidiUnits } from "../layout/printedRuns";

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

/**
 * A right-to-left word is shown reversed, so a mark typed after its letter is shown before it. The
 * algorithm gives a mark the direction of the character before it, which in shown order is the one
 * after it in the word, or a blank when the mark ended the word: the mark would then stay where it is
 * shown, apart from its letter. Marks shown after no right-to-left letter and before one at a
 * right-to-left level take that level.
 */
function marksWithTheirLetters(shown: string, levels: Uint8Array): Uint8Array {
  const b = library();
  let out = levels;
  for (let i = 0; i < shown.length; i++) {
    if (b.getBidiCharTypeName(shown[i]!) !== "NSM") continue;
    let end = i;
    while (end + 1 < shown.length && b.getBidiCharTypeName(shown[end + 1]!) === "NSM") end++;
    const before = i > 0 ? strongOf(shown[i - 1]!) : null;
    const after = levels[end + 1];
    if (before !== "R" && after !== undefined && after % 2 === 1 && levels[i]! < after) {
      if (out === levels) out = Uint8Array.from(levels);
      for (let k = i; k <= end; k++) out[k] = after;
    }
    i = end;
  }
  return out;
}

/**
 * The direction a line was laid out in, told by the line alone: null for a line with no right-to-left
 * letter, which reads as shown unless its paragraph says otherwise.
 */
export function ownDirection(shown: string, ambiguousRtl = true): "rtl" | "ltr" | null {
  if (!hasRightToLeft(shown)) return null;
  return isRightToLeft(shown, ambiguousRtl) ? "rtl" : "ltr";
}

/**
 * The line in the order it was typed, from the order it is shown in (and the runs it was shown in).
 * `direction`: the direction the line was laid out in, where its paragraph tells it; else the line's own.
 */
export function typedOrder(shown: string, ambiguousRtl = true, runs?: ShownRuns, direction?: "rtl" | "ltr"): string {
  const laidOut = direction ?? ownDirection(shown, ambiguousRtl);
  if (laidOut === null) return shown;
  const rtl = laidOut === "rtl";
  const b = library();
  const computed = b.getEmbeddingLevels(bidiUnits(shown), rtl ? "rtl" : "ltr");
  const levels = marksWithTheirLetters(shown, shownLevels(shown, computed.levels, runs));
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
