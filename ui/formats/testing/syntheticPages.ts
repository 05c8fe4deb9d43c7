// Hand-made PDF pages for tests: lines of Courier-like text at given positions.
import type { PdfPage } from "../pdfImportTypes";

export type PlacedLine = [x: number, y: number, text: string];

export const COLUMNS = { left: 108, dialogue: 180, parenthetical: 223.2, character: 266.4 } as const;

export function syntheticPage(number: number, lines: PlacedLine[], width = 612, height = 792): PdfPage {
  return {
    number,
    width,
    height,
    runs: lines.map(([x, y, text]) => ({ x, y, width: text.length * 7.2, text, fontName: "f1" })),
  };
}

/** Lines placed 12 points apart from the top of the text area, with `null` for a blank line. */
export function flowingPage(number: number, rows: ([x: number, text: string] | null)[], top = 720): PdfPage {
  const placed: PlacedLine[] = [];
  let y = top;
  for (const row of rows) {
    if (row) placed.push([row[0], y, row[1]]);
    y -= 12;
  }
  return syntheticPage(number, placed);
}

/** x at which a line is centred on a 612-point page. */
export const centred = (text: string) => (612 - text.length * 7.2) / 2;
