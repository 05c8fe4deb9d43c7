// The columns of a printed screenplay measured from its own lines.
import { clusterPositions, largestCluster, lineHeightOf, type Cluster } from "./pdfLines";
import type { PdfGeometry, PdfLine, PdfPage } from "./pdfImportTypes";
import { isTransitionShape } from "./screenplayPatterns";

const COLUMN_DISTANCE = 18;
const PARENTHETICAL_MARGIN = 6;
const RIGHT_MARGIN = 72;
const RIGHT_ALIGN_TOLERANCE = 32;
const RIGHT_ALIGN_LEAST_INDENT = 40;

export function isRightAligned(line: PdfLine, geometry: Pick<PdfGeometry, "rightEdge" | "leftMargin">): boolean {
  return line.right >= geometry.rightEdge - RIGHT_ALIGN_TOLERANCE && line.x > geometry.leftMargin + RIGHT_ALIGN_LEAST_INDENT;
}

export function measureGeometry(lines: readonly PdfLine[], pages: readonly PdfPage[], textColumn: number): PdfGeometry {
  const leastSize = lines.length >= 40 ? Math.max(2, Math.floor(lines.length * 0.01)) : 1;
  const qualifying = (clusters: Cluster[]) => clusters.filter((c) => c.size >= leastSize);
  const all = clusterPositions(lines.map((l) => l.x));
  const leftMargin = (qualifying(all)[0] ?? all[0])?.centre ?? textColumn;
  // Folded one by one: a spread would pass every line as an argument and overflow the stack.
  const pageWidth = pages.reduce((widest, p) => Math.max(widest, p.width), 0);
  const rightEdge = lines.reduce((edge, l) => Math.max(edge, l.right), pageWidth - RIGHT_MARGIN);
  const edges = { leftMargin, rightEdge };
  const indented = qualifying(
    clusterPositions(lines.filter((l) => !isRightAligned(l, edges) && !isTransitionShape(l.text)).map((l) => l.x)),
  );
  const largestFrom = (test: (c: Cluster) => boolean) => largestCluster(indented.filter(test))?.centre ?? null;
  const dialogueIndent = largestFrom((c) => c.centre >= leftMargin + COLUMN_DISTANCE);
  const characterIndent = dialogueIndent === null ? null : largestFrom((c) => c.centre >= dialogueIndent + COLUMN_DISTANCE);
  const parentheticalIndent =
    dialogueIndent === null || characterIndent === null
      ? null
      : largestFrom(
          (c) => c.centre > dialogueIndent + PARENTHETICAL_MARGIN && c.centre < characterIndent - PARENTHETICAL_MARGIN,
        );
  return { leftMargin, dialogueIndent, parentheticalIndent, characterIndent, rightEdge, lineHeight: lineHeightOf(lines) };
}
