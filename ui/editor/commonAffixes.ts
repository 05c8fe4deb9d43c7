/**
 * The common start and end of two texts. They run on every keystroke over the whole script, so equal
 * blocks are compared as strings (a native comparison) and only the differing block char by char.
 */
const BLOCK = 2048;

export function commonPrefixLength(a: string, b: string): number {
  const shorter = Math.min(a.length, b.length);
  let i = 0;
  while (i + BLOCK <= shorter && a.slice(i, i + BLOCK) === b.slice(i, i + BLOCK)) i += BLOCK;
  while (i < shorter && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

/** The length of the common end of `a` and `b`, at most `limit`. */
export function commonSuffixLength(a: string, b: string, limit: number): number {
  const most = Math.min(limit, a.length, b.length);
  let i = 0;
  while (i + BLOCK <= most && a.slice(a.length - i - BLOCK, a.length - i) === b.slice(b.length - i - BLOCK, b.length - i)) {
    i += BLOCK;
  }
  while (i < most && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}
