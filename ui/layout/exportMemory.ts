import { KeptLines, type KeptLine } from "./keptLines";
import type { PrintedPiece } from "./pageContent";
import type { Shaper } from "./shaping";

/**
 * Everything the PDF export and the Read view keep from one export to the next, in one place: the lines
 * an export cut, shaped and placed and the codes it gave (for the next to print again and give again),
 * the faces parsed and handed to the shaper, the fallback faces' last subset files, and the texts of numbers and characters content writes over and over. Kept for the run of the
 * program; `reset` forgets all of it (the next export starts as the first one did).
 */
export class ExportMemory {
  /** The lines of the last export that cut lines, for the next. */
  keptLines = new KeptLines<KeptLine<PrintedPiece>>();
  /** Shapers by font file content and place in it. */
  readonly shapers = new Map<string, Shaper>();
  /** Faces loaded for printing by font file content and place in it (null: the file does not parse). */
  readonly loadedFaces = new Map<string, unknown>();
  /** Numbers as content writes them, by their count of thousandths of a point. */
  readonly writtenThousandths = new Map<number, string>();
  /** Four hex digits of each UTF-16 unit met so far. */
  readonly unitHex: string[] = [];
  /** The last subset file of each fallback face, by the face: the glyphs it was made of, and the file compressed. */
  subsets = new WeakMap<object, { glyphs: string; compressed: Uint8Array }>();

  reset(): void {
    this.keptLines = new KeptLines();
    this.shapers.clear();
    this.loadedFaces.clear();
    this.writtenThousandths.clear();
    this.unitHex.length = 0;
    this.subsets = new WeakMap();
  }
}

export const exportMemory = new ExportMemory();
