/**
 * Characters (code points) as a text, a few thousand at a time: a call takes only so many arguments, and
 * a script's set of characters can be larger than that.
 */
export function textOfCodePoints(codePoints: Iterable<number>): string {
  const all = [...codePoints];
  let text = "";
  for (let i = 0; i < all.length; i += 4096) text += String.fromCodePoint(...all.slice(i, i + 4096));
  return text;
}
