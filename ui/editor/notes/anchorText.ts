/**
 * How a note recognises its line: the line's text normalised, a short hash of it, and a similarity of
 * two texts for lines that were edited a little.
 */

const INVISIBLE = /[\u200B\u200C\u200D\uFEFF]/g;

/** Zero-width characters dropped, white space runs made one blank, trimmed and lower-cased. */
export function normaliseAnchorText(text: string): string {
  return text.replace(INVISIBLE, "").replace(/\s+/g, " ").trim().toLowerCase();
}

/** The 32-bit FNV-1a hash of the normalised text over its UTF-16 code units, as 8 hex digits. */
export function anchorHash(text: string): string {
  const normalised = normaliseAnchorText(text);
  let hash = 0x811c9dc5;
  for (let i = 0; i < normalised.length; i++) {
    hash ^= normalised.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

/** The Dice coefficient of the adjacent character pairs of the two normalised texts. */
export function bigramSimilarity(a: string, b: string): number {
  const first = normaliseAnchorText(a);
  const second = normaliseAnchorText(b);
  if (first === "" && second === "") return 1;
  if (first === "" || second === "") return 0;
  if (first === second) return 1;
  if (first.length < 2 || second.length < 2) return 0;
  const pairs = new Map<string, number>();
  for (let i = 0; i < first.length - 1; i++) {
    const pair = first.slice(i, i + 2);
    pairs.set(pair, (pairs.get(pair) ?? 0) + 1);
  }
  let shared = 0;
  for (let i = 0; i < second.length - 1; i++) {
    const pair = second.slice(i, i + 2);
    const left = pairs.get(pair) ?? 0;
    if (left > 0) {
      pairs.set(pair, left - 1);
      shared++;
    }
  }
  return (2 * shared) / (first.length - 1 + (second.length - 1));
}
