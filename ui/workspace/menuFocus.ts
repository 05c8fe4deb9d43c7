/** Wraps an index into 0..count-1 (count > 0). */
export function wrapIndex(index: number, count: number): number {
  return ((index % count) + count) % count;
}

/**
 * The row that a step lands on: the next (delta 1) or previous (-1) row, wrapping; from no row
 * (current -1) the next step lands on the first row and the previous one on the last.
 */
export function steppedRow(current: number, delta: 1 | -1, count: number): number {
  if (count === 0) return -1;
  if (current < 0) return delta > 0 ? 0 : count - 1;
  return wrapIndex(current + delta, count);
}
