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

/**
 * `nextFinder` as an object that can be set to another text: a reader that searches the short texts of
 * a long document's millions of elements one after another makes no searcher for each of them.
 */
export class ForwardSearch {
  private text = "";
  private from = Number.POSITIVE_INFINITY;
  private found = -1;

  constructor(private readonly needle: string) {}

  /** Searches `text` from now on, forgetting what was found in the one before. */
  reset(text: string): void {
    this.text = text;
    this.from = Number.POSITIVE_INFINITY;
    this.found = -1;
  }

  next(at: number): number {
    if (at >= this.from && (this.found < 0 || at <= this.found)) return this.found;
    this.from = at;
    this.found = this.text.indexOf(this.needle, at);
    return this.found;
  }
}
