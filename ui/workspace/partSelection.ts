import { MAX_HIGHLIGHTED_PARTS } from "../layout/highlightColours";

/** The selection without parts that are no longer in the script. */
export function effectiveSelection(selection: readonly string[], partIds: ReadonlySet<string>): readonly string[] {
  return selection.every((id) => partIds.has(id)) ? selection : selection.filter((id) => partIds.has(id));
}

/** Picking a part removes it when selected, else adds it at the end while fewer than the most are chosen. */
export function togglePart(selection: readonly string[], id: string): readonly string[] {
  if (selection.includes(id)) return selection.filter((other) => other !== id);
  if (selection.length >= MAX_HIGHLIGHTED_PARTS) return selection;
  return [...selection, id];
}
