/**
 * The change from one text to the next as one replaced range: what a recovery copy sends instead of the
 * whole text. Positions are UTF-16 code units of the first text and never fall inside a surrogate pair,
 * so the inserted text is always whole characters.
 */
export type TextRange = [from: number, to: number, insert: string];

/** Compared a block at a time first: equal blocks are compared by the engine at memory speed. */
const BLOCK = 1 << 16;

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

function commonPrefix(a: string, b: string, limit: number): number {
  let i = 0;
  while (i + BLOCK <= limit && a.slice(i, i + BLOCK) === b.slice(i, i + BLOCK)) i += BLOCK;
  while (i < limit && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

function commonSuffix(a: string, b: string, limit: number): number {
  let n = 0;
  while (n + BLOCK <= limit && a.slice(a.length - n - BLOCK, a.length - n) === b.slice(b.length - n - BLOCK, b.length - n)) n += BLOCK;
  while (n < limit && a.charCodeAt(a.length - n - 1) === b.charCodeAt(b.length - n - 1)) n++;
  return n;
}

/** The ranges that turn `before` into `after`: none when they are the same, else the one range between their common ends. */
export function changesBetween(before: string, after: string): TextRange[] {
  if (before === after) return [];
  let prefix = commonPrefix(before, after, Math.min(before.length, after.length));
  if (prefix > 0 && isHigh(before.charCodeAt(prefix - 1))) prefix--;
  let suffix = commonSuffix(before, after, Math.min(before.length, after.length) - prefix);
  if (suffix > 0 && isLow(before.charCodeAt(before.length - suffix))) suffix--;
  return [[prefix, before.length - suffix, after.slice(prefix, after.length - suffix)]];
}

/** The ranges applied to `text` (each in `text`'s positions, in order and apart). */
export function applyChanges(text: string, ranges: readonly TextRange[]): string {
  let out = "";
  let at = 0;
  for (const [from, to, insert] of ranges) {
    out += text.slice(at, from) + insert;
    at = to;
  }
  return out + text.slice(at);
}

/** Whether the text holds a half of a surrogate pair alone (it cannot go to the native side as it is). */
export function hasLoneSurrogate(text: string): boolean {
  return /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text);
}
