import { HIGHLIGHT_COLOURS, itemColourIndex } from "./highlightColours";
import { PAGE_GEOMETRY, textWidth } from "./geometry";
import { num, spacingNum, thousandths } from "./pdfNumbers";
import type { KeptPrintedPiece } from "./keptLines";
import { CELL_WIDTH } from "./placeRun";
import type { LayoutPage, LayoutStyle } from "./types";

const BAND_DROP = 3;

/** A face of the page: its resource name and how it encodes text (as a PDF hex string, glyphs kept). */
export interface PageFace {
  name: string;
  encode(text: string): string;
}

/** A face of the document: a style of the screenplay font, or a fallback face by number. */
export type FaceKey = LayoutStyle | number;

/** One run of a printed line: its face, how its glyphs are shown, where it starts and how it is scaled. */
export interface PrintedPiece extends KeptPrintedPiece {
  face: FaceKey;
}

/** A line printed in more than one face, or out of logical order: its runs, and the cells it takes. */
export interface PiecedLine {
  pieces: PrintedPiece[];
  cells: number;
}

/** A printed line: text in the item's own style of the screenplay font, or runs of several faces. */
export type PrintedLine = string | PiecedLine;

function isEmpty(line: PrintedLine): boolean {
  return typeof line === "string" ? line === "" : line.pieces.length === 0;
}

const scalingOperator = (scale: number) => `${thousandths(Math.round(scale * 1000))} Tz`;
const spacingOperator = (spacing: number) => `${spacingNum(spacing)} Tc`;

/** An operator of one number, from those of its kind written so far on the page (each made once). */
function operator(written: Map<number, string>, value: number, make: (value: number) => string): string {
  let text = written.get(value);
  if (text === undefined) written.set(value, (text = make(value)));
  return text;
}

/**
 * The content of one page: the highlight bands first (so that no band covers a letter), then every
 * item's text in black, each on its baseline. Written as content operators directly: a long script has
 * thousands of runs, and drawing them one call at a time costs more than the rest of the export.
 */
export function pageContent(
  page: LayoutPage,
  texts: readonly PrintedLine[],
  faceOf: (face: FaceKey) => PageFace,
  highlighted: readonly string[],
): string {
  const { fontSize, lineHeight } = PAGE_GEOMETRY;
  const out: string[] = [];
  if (highlighted.length > 0) {
    page.items.forEach((item, i) => {
      const colour = itemColourIndex(item.parts, highlighted);
      const text = texts[i]!;
      if (colour === null || isEmpty(text)) return;
      const [r, g, b] = HIGHLIGHT_COLOURS[colour].rgb;
      const width = typeof text === "string" ? textWidth(text) : text.cells * CELL_WIDTH;
      out.push(`${num(r)} ${num(g)} ${num(b)} rg ${num(item.x)} ${num(item.y - BAND_DROP)} ${num(width)} ${num(lineHeight)} re f`);
    });
  }
  let face: PageFace | null = null;
  let faceSize: number = fontSize;
  let scale = 100;
  let spacing = 0;
  // Where the last line of text started, in thousandths of a point: each run is moved to from there
  // ("Td"), in less than half the bytes of setting the whole text matrix. Whole thousandths, so that the
  // moves add up to exactly where each run starts.
  let lineX = 0;
  let lineY = 0;
  const moveTo = (x: number, y: number) => {
    const toX = Math.round(x * 1000);
    const toY = Math.round(y * 1000);
    const move = `${thousandths(toX - lineX)} ${thousandths(toY - lineY)} Td`;
    lineX = toX;
    lineY = toY;
    return move;
  };
  // A page's runs switch between a few faces, scalings and spacings at every run: each operator is
  // written once per page.
  const selections = new Map<PageFace, string>();
  const select = (wanted: PageFace, size: number): string => {
    if (size !== fontSize) return `/${wanted.name} ${num(size)} Tf`;
    let selected = selections.get(wanted);
    if (selected === undefined) selections.set(wanted, (selected = `/${wanted.name} ${num(size)} Tf`));
    return selected;
  };
  const scalings = new Map<number, string>();
  const spacings = new Map<number, string>();
  const use = (key: FaceKey, size: number = fontSize) => {
    if (face === null) out.push("0 0 0 rg", "BT");
    const wanted = faceOf(key);
    if (wanted !== face || size !== faceSize) out.push(select(wanted, size));
    face = wanted;
    faceSize = size;
    return wanted;
  };
  page.items.forEach((item, i) => {
    const text = texts[i]!;
    if (isEmpty(text)) return;
    if (typeof text === "string") {
      const wanted = use(item.style);
      if (scale !== 100) out.push("100 Tz");
      scale = 100;
      if (spacing !== 0) out.push("0 Tc");
      spacing = 0;
      out.push(`${moveTo(item.x, item.y)} ${wanted.encode(text)} Tj`);
      return;
    }
    for (const piece of text.pieces) {
      use(piece.face, piece.size);
      if (piece.scale !== scale) out.push(operator(scalings, piece.scale, scalingOperator));
      scale = piece.scale;
      const wanted = piece.spacing ?? 0;
      if (wanted !== spacing) out.push(operator(spacings, wanted, spacingOperator));
      spacing = wanted;
      const show = `${moveTo(item.x + piece.offset, item.y + (piece.rise ?? 0))} ${piece.show}`;
      // Each run of a fallback face is a span of its own, so that a reader can tell where it starts and ends.
      if (piece.actualText === undefined) out.push(show);
      else out.push(piece.actualText === "" ? `/Span BMC ${show} EMC` : `/Span <</ActualText ${piece.actualText}>> BDC ${show} EMC`);
    }
  });
  if (face !== null) out.push("ET");
  return out.join("\n");
}
