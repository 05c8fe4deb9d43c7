/** "1 scene", "2 scenes": a count and its word, singular for exactly 1. */
export function counted(count: number, word: string): string {
  return `${count} ${count === 1 ? word : `${word}s`}`;
}

/** A share of a total as a bar width in per cent, never under 2 so that a small part stays visible. */
export function shareWidth(part: number, total: number): number {
  return Math.max(2, total > 0 ? (part / total) * 100 : 0);
}
