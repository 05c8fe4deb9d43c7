/** The colours of highlighted parts, used in selection order and then again from the first. */
export const HIGHLIGHT_COLOURS = [
  { name: "yellow", rgb: [1, 0.93, 0.45], hex: "#fde68a", hoverHex: "#fcd34d" },
  { name: "green", rgb: [0.69, 0.94, 0.66], hex: "#b0f0a8", hoverHex: "#86dd7d" },
  { name: "pink", rgb: [1, 0.74, 0.85], hex: "#ffbdd9", hoverHex: "#f594bb" },
  { name: "blue", rgb: [0.64, 0.84, 1], hex: "#a3d6ff", hoverHex: "#74bcf5" },
  { name: "orange", rgb: [1, 0.79, 0.52], hex: "#ffc985", hoverHex: "#fbad52" },
  { name: "lavender", rgb: [0.83, 0.76, 1], hex: "#d3c2ff", hoverHex: "#b9a1f7" },
] as const;

export const MAX_HIGHLIGHTED_PARTS = 40;

export function selectionColourIndex(selection: readonly string[], id: string): number {
  const i = selection.indexOf(id);
  return i < 0 ? -1 : i % HIGHLIGHT_COLOURS.length;
}

/** The colour of a run: that of the first selected part (in selection order) the run belongs to. */
export function itemColourIndex(parts: readonly string[] | undefined, selection: readonly string[]): number | null {
  if (!parts || parts.length === 0) return null;
  for (let i = 0; i < selection.length; i++) if (parts.includes(selection[i])) return i % HIGHLIGHT_COLOURS.length;
  return null;
}
