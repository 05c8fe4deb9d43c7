// The columns of a printed screenplay measured from its own lines.
import { ELEMENT_COLUMNS, PAGE_GEOMETRY } from "../layout/geometry";
import { dualBlockAt } from "./pdfDualDialogue";
import { CLUSTER_DISTANCE, clusterPositions, lineHeightOf, type Cluster } from "./pdfLines";
import type { PdfGeometry, PdfLine, PdfPage } from "./pdfImportTypes";
import { cueName, isAllCaps, isTransitionShape } from "./screenplayPatterns";

const COLUMN_DISTANCE = 18;
const PARENTHETICAL_MARGIN = 6;
const RIGHT_MARGIN = 72;
const RIGHT_ALIGN_TOLERANCE = 32;
const RIGHT_ALIGN_LEAST_INDENT = 40;
const LONGEST_CUE = 60;

type LineShape = "cue" | "parenthetical" | "speech";

/**
 * What each line looks like on its own: a cue is a short line in capitals with the next line of the
 * page starting further left (its speech); a parenthetical starts with "("; anything else may be speech.
 */
function lineShapes(lines: readonly PdfLine[]): Map<PdfLine, LineShape> {
  const shapes = new Map<PdfLine, LineShape>();
  lines.forEach((line, index) => {
    const next = lines[index + 1];
    const { text } = line;
    const cue =
      !text.startsWith("(") && text.length <= LONGEST_CUE && isAllCaps(cueName(text) || text) &&
      next !== undefined && next.page === line.page && next.x < line.x - COLUMN_DISTANCE / 2;
    shapes.set(line, cue ? "cue" : text.startsWith("(") ? "parenthetical" : "speech");
  });
  return shapes;
}

/** How many lines of each shape stand at each column (the column nearest a line, within the cluster distance). */
function shapesHeld(
  columns: readonly Cluster[],
  lines: readonly PdfLine[],
  shapes: ReadonlyMap<PdfLine, LineShape>,
): Map<Cluster, Record<LineShape, number>> {
  const held = new Map(columns.map((c) => [c, { cue: 0, parenthetical: 0, speech: 0 }]));
  for (const line of lines) {
    // Columns are in ascending order: find the first centre at or right of the line.
    let low = 0;
    let high = columns.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (columns[mid].centre < line.x) low = mid + 1;
      else high = mid;
    }
    const near = [columns[low - 1], columns[low]]
      .filter((c): c is Cluster => c !== undefined && Math.abs(c.centre - line.x) <= CLUSTER_DISTANCE)
      .sort((a, b) => Math.abs(a.centre - line.x) - Math.abs(b.centre - line.x))[0];
    const shape = shapes.get(line);
    if (near && shape) held.get(near)![shape] += 1;
  }
  return held;
}

/** Whether a line ends at the text's right edge, as every row of a right-aligned element does. */
export function reachesRightEdge(line: PdfLine, geometry: Pick<PdfGeometry, "rightEdge">): boolean {
  return line.right >= geometry.rightEdge - RIGHT_ALIGN_TOLERANCE;
}

export function isRightAligned(line: PdfLine, geometry: Pick<PdfGeometry, "rightEdge" | "leftMargin">): boolean {
  return reachesRightEdge(line, geometry) && line.x > geometry.leftMargin + RIGHT_ALIGN_LEAST_INDENT;
}

/** The lines of the side-by-side pairs of speeches, as the conversion reads them. */
function pairedLines(lines: readonly PdfLine[], pages: readonly PdfPage[], leftMargin: number, lineHeight: number): Set<PdfLine> {
  const paired = new Set<PdfLine>();
  if (!lines.some((l) => l.segments.length === 2)) return paired;
  const widths = new Map(pages.map((p) => [p.number, p.width]));
  const follows = (line: PdfLine, previous: PdfLine) =>
    previous.page === line.page && line.gapAbove !== null && Math.round(line.gapAbove / lineHeight) - 1 < 1;
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].segments.length !== 2) continue;
    const pair = dualBlockAt(lines, i, leftMargin, widths.get(lines[i].page) ?? 612, follows);
    if (!pair) continue;
    for (let k = i; k <= pair.end; k++) paired.add(lines[k]);
    i = pair.end;
  }
  return paired;
}

/** The columns of a page this program printed. */
export const OWN_GEOMETRY: PdfGeometry = Object.freeze({
  leftMargin: ELEMENT_COLUMNS.action.x,
  dialogueIndent: ELEMENT_COLUMNS.dialogue.x,
  parentheticalIndent: ELEMENT_COLUMNS.parenthetical.x,
  characterIndent: ELEMENT_COLUMNS.character.x,
  rightEdge: PAGE_GEOMETRY.rightEdge,
  lineHeight: PAGE_GEOMETRY.lineHeight,
  ownColumns: true,
});

export function measureGeometry(lines: readonly PdfLine[], pages: readonly PdfPage[], textColumn: number): PdfGeometry {
  const leastSize = lines.length >= 40 ? Math.max(2, Math.floor(lines.length * 0.01)) : 1;
  const qualifying = (clusters: Cluster[]) => clusters.filter((c) => c.size >= leastSize);
  const all = clusterPositions(lines.map((l) => l.x));
  const leftMargin = (qualifying(all)[0] ?? all[0])?.centre ?? textColumn;
  // Folded one by one: a spread would pass every line as an argument and overflow the stack.
  const pageWidth = pages.reduce((widest, p) => Math.max(widest, p.width), 0);
  const rightEdge = lines.reduce((edge, l) => Math.max(edge, l.right), pageWidth - RIGHT_MARGIN);
  const edges = { leftMargin, rightEdge };
  // Only a line in capitals can be a right-aligned transition; a line of speech that happens to reach the
  // right margin (a Word dialogue paragraph wrapped at its right indent) still belongs to its column.
  // The lines of side-by-side speeches stand in columns of their own: a short script with a long pair
  // would otherwise take the right speech's column for the dialogue column.
  const lineHeight = lineHeightOf(lines);
  const paired = pairedLines(lines, pages, leftMargin, lineHeight);
  const columnLines = lines.filter(
    (l) => !paired.has(l) && !(isRightAligned(l, edges) && isAllCaps(l.text)) && !isTransitionShape(l.text),
  );
  const indented = qualifying(clusterPositions(columnLines.map((l) => l.x)));
  // Columns of equal size (a short scene with as many parentheticals as cues) are told apart by what
  // they hold; the character column is the one whose lines are cues.
  const holding = shapesHeld(indented, columnLines, lineShapes(lines));
  const held = (c: Cluster, shape: LineShape) => holding.get(c)?.[shape] ?? 0;
  const best = (test: (c: Cluster) => boolean, shape: LineShape, cuesFirst = false) => {
    let found: { cluster: Cluster; held: number } | null = null;
    for (const cluster of indented.filter(test)) {
      const count = held(cluster, shape);
      const better =
        found === null ||
        (cuesFirst
          ? count > found.held || (count === found.held && cluster.size > found.cluster.size)
          : cluster.size > found.cluster.size || (cluster.size === found.cluster.size && count > found.held));
      if (better) found = { cluster, held: count };
    }
    return found?.cluster.centre ?? null;
  };
  const dialogueIndent = best((c) => c.centre >= leftMargin + COLUMN_DISTANCE, "speech");
  const characterIndent =
    dialogueIndent === null ? null : best((c) => c.centre >= dialogueIndent + COLUMN_DISTANCE, "cue", true);
  const parentheticalIndent =
    dialogueIndent === null || characterIndent === null
      ? null
      : best(
          (c) => c.centre > dialogueIndent + PARENTHETICAL_MARGIN && c.centre < characterIndent - PARENTHETICAL_MARGIN,
          "parenthetical",
        );
  return { leftMargin, dialogueIndent, parentheticalIndent, characterIndent, rightEdge, lineHeight };
}
