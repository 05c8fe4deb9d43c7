// Searching a text from positions that only grow, as a reader that moves forward asks.

/**
 * Where `needle` next occurs at or after a position. Positions asked for only grow, so the answer found
 * for one is reused until a later position passes it: each stretch of the text is searched once, where
 * searching afresh from every position could read the rest of the text again and again.
 */
export function nextFinder(text: string, needle: string): (at: number) => number {
  let from = Number.POSITIVE_INFINITY;
  let found = -1;
  return (at) => {
    if (at >= from && (found < 0 || at <= found)) return found;
    from = at;
    found = text.indexOf(needle, at);
    return found;
  };
}
