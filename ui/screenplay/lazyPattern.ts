// Expressions over Unicode properties (\p{L} and the like) cost a fraction of a millisecond each to build,
// and a module that builds them at load puts that on every start, before the page's first script runs.
// These are built by their first use instead, once.

/** A function that answers the same expression every time, built at the first call. */
export function lazyPattern(build: () => RegExp): () => RegExp {
  let pattern: RegExp | undefined;
  return () => (pattern ??= build());
}
