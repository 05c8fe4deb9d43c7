/** The body page of source line `line` in a page map's line pages; null when the map has no lines. */
export function pageAtLine(linePages: number[], line: number): number | null {
  if (linePages.length === 0) return null;
  const i = Math.min(Math.max(Math.trunc(line), 0), linePages.length - 1);
  return linePages[i];
}
