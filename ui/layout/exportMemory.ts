import { KeptLines, type KeptLine } from "./keptLines";
import type { PrintedPiece } from "./pageContent";
import type { Shaper } from "./shaping";

/**
 * Everything the PDF export and the Read view keep from one export to the next, in one place: the lines
 * an export cut, shaped and placed (for the next to print again), the faces parsed and handed to the
 * shaper, and the texts of numbers and characters content writes over and over. Kept for the run of the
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

  reset(): void {
    this.keptLines = new KeptLines();
    this.shapers.clear();
    this.loadedFaces.clear();
    this.writtenThousandths.clear();
    this.unitHex.length = 0;
  }
}

export const exportMemory = new ExportMemory();
