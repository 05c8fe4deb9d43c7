// Positioned text runs of every page, read with PDF.js (the serverless build that unpdf carries, which
// runs in whatever thread calls it). Eval is off and XFA forms are not read; PDF.js never runs a
// document's scripts unless a viewer loads its scripting sandbox, which this page does not.
// PDF.js uses the iterator helpers (Iterator, .toArray(), …), which Node 20 and older web views lack;
// core-js adds them only where they are missing.
import "core-js/actual/iterator";
// Reading a page's fonts (to tell italic from upright) copies buffers with transferToFixedLength.
import "core-js/actual/array-buffer/transfer-to-fixed-length";
import { getDocumentProxy } from "unpdf";
import { columnCount } from "../layout/columns";
import { PAGE_GEOMETRY } from "../layout/geometry";
import { openSpanTexts, type PageSpans, type SpanTextReader } from "./pdfActualText";
import { isSlantedFont } from "./pdfFontSlant";
import { PDF_IMAGE_ONLY, PDF_TOO_MANY_PAGES, PdfImportError, type PdfExtraction, type PdfPage, type PdfTextRun } from "./pdfImportTypes";

export const PDFJS_OPTIONS = { isEvalSupported: false, enableXfa: false, disableFontFace: true, useSystemFonts: false } as const;

/**
 * The import also keeps each font's file (to read whether it is italic) and decodes no image: a page's
 * drawing operations are read only for its fonts.
 */
const IMPORT_OPTIONS = { ...PDFJS_OPTIONS, fontExtraProperties: true, maxImageSize: 1 } as const;

interface TextItemLike {
  str?: string;
  transform?: number[];
  width?: number;
  fontName?: string;
}

// Control characters (U+0000 among them, which PDF.js gives for glyphs without a text mapping) are no
// text a writer typed; tabs and line ends are white space and stay.
const CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/g;

export function textRuns(items: readonly unknown[]): PdfTextRun[] {
  const runs: PdfTextRun[] = [];
  for (const raw of items) {
    const item = raw as TextItemLike;
    if (typeof item.str !== "string") continue;
    const text = item.str.replace(CONTROL, "");
    if (text.trim() === "") continue;
    if (!Array.isArray(item.transform) || item.transform.length < 6) continue;
    runs.push({ x: item.transform[4], y: item.transform[5], width: item.width ?? 0, text, fontName: item.fontName ?? "" });
  }
  return runs;
}

interface MarkedItemLike {
  type?: string;
  tag?: string;
}

/**
 * The runs of a page this program printed. A run drawn in a fallback face is marked as a span with the
 * characters it shows (its glyphs may be reordered, joined or spaced out to the grid); its text is that,
 * and it stands in the cells those characters take. Every run is set on its cells of the grid, so that
 * runs in adjacent cells join without a blank and an empty cell is a blank. Null when the page's spans
 * do not pair one to one with the spans PDF.js reports.
 */
export function ownPageRuns(items: readonly unknown[], { texts: spans, origins }: PageSpans): PdfTextRun[] | null {
  const runs: PdfTextRun[] = [];
  // Runs of spans whose first cell the page's own moves say (a run is moved to its first cell).
  const placed = new Set<PdfTextRun>();
  let spanCount = 0;
  // The span being read: its text, the items drawn in it, and the blanks PDF.js put between them (where
  // it found glyphs spaced apart: the blank cell between two words), counted once a glyph follows.
  let open: { text: string | null; runs: PdfTextRun[]; blanks: number; between: number; span: number } | null = null;
  let depth = 0;
  let openDepth = -1;
  for (const raw of items) {
    const marked = raw as MarkedItemLike;
    if (marked.type === "beginMarkedContentProps" || marked.type === "beginMarkedContent") {
      depth += 1;
      if (marked.tag === "Span") {
        if (spanCount >= spans.length) return null;
        const text = spans[spanCount++]!;
        if (open === null && text !== null) {
          open = { text, runs: [], blanks: 0, between: 0, span: spanCount - 1 };
          openDepth = depth;
        }
      }
      continue;
    }
    if (marked.type === "endMarkedContent") {
      if (open !== null && depth === openDepth) {
        const inside = open.runs;
        const text = open.text!.replace(CONTROL, "");
        if (inside.length > 0 && text.trim() !== "") {
          // The advance of the items together, with the blanks between them: a mark moved back over its
          // letter makes their extent narrower.
          const width = inside.reduce((sum, r) => sum + r.width, open.between);
          // A mark the shaper raised or lowered is drawn off the baseline: the widest piece is on it.
          const base = inside.reduce((widest, r) => (r.width > widest.width ? r : widest));
          // Where the page says where the run starts, it stands from there to the end of its last glyph:
          // where the page's content moves the pen to (its glyphs' widths and the moves between them),
          // else as far as the reader's extent of them reaches.
          const origin = origins[open.span];
          const end = origin?.end ?? inside.reduce((right, r) => Math.max(right, r.x + r.width), -Infinity);
          const run: PdfTextRun = origin
            ? { x: origin.x, y: origin.y, width: Math.max(0, end - origin.x), text, fontName: base.fontName, stated: true }
            : { x: inside[0]!.x, y: base.y, width, text, fontName: base.fontName, stated: true };
          if (origin) placed.add(run);
          runs.push(run);
        }
        open = null;
      }
      depth = Math.max(0, depth - 1);
      continue;
    }
    const run = textRuns([raw])[0];
    if (run === undefined) {
      const width = (raw as TextItemLike).width;
      if (open !== null && open.runs.length > 0 && typeof width === "number" && width > 0) open.blanks += width;
      continue;
    }
    if (open !== null) {
      open.runs.push(run);
      open.between += open.blanks;
      open.blanks = 0;
    } else runs.push(run);
  }
  return spanCount === spans.length ? placedOnCells(runs, placed) : null;
}

/**
 * Runs set on their cells. A run of the screenplay font starts at its cell and takes a cell a character.
 * A page either widens each run of a fallback face to its cells, so that every run of the screenplay font
 * stands on the grid of its line, or sets each run at its face's own width, the next run right after it.
 * A run of a fallback face starts where the page moved to for it, where the content says so plainly
 * (`placed`), and takes its cells, or on a page of runs at their own width, ends where its glyphs end.
 * Otherwise it is drawn from its first cell, or a little right of it (a narrow run may be centred in its
 * cells): it starts at the cell where it is drawn, else at the cell of the grid left of that, within
 * half its cells, nearest to where its drawn middle puts it. The grid of a line is that of its runs of
 * the screenplay font (a centred line may stand half a cell off the page's grid).
 */
function placedOnCells(runs: readonly PdfTextRun[], placed: ReadonlySet<PdfTextRun>): PdfTextRun[] {
  const { charWidth } = PAGE_GEOMETRY;
  const phaseOf = new Map<number, number>();
  let ownWidths = false;
  for (const run of runs) {
    if (run.stated) continue;
    const key = Math.round(run.y);
    const phase = ((run.x % charWidth) + charWidth) % charWidth;
    const first = phaseOf.get(key);
    if (first === undefined) phaseOf.set(key, phase);
    else if (Math.min(Math.abs(phase - first), charWidth - Math.abs(phase - first)) > 0.05) ownWidths = true;
  }
  return runs.map((run) => {
    const cells = columnCount(run.text);
    if (placed.has(run)) return ownWidths ? { ...run } : { ...run, width: cells * charWidth };
    if (!run.stated || cells === 0) return { ...run, width: cells * charWidth };
    const phase = phaseOf.get(Math.round(run.y)) ?? 0;
    const room = cells * charWidth;
    const middleStart = run.x + run.width / 2 - room / 2;
    const latest = phase + Math.floor((run.x - phase) / charWidth + 0.01) * charWidth;
    // A run drawn right at a cell starts there.
    if (Math.abs(run.x - latest) < 0.01 || Math.abs(run.x - latest - charWidth) < 0.01) return { ...run, x: Math.abs(run.x - latest) < 0.01 ? latest : latest + charWidth, width: room };
    let best = latest;
    for (let start = latest; start > run.x - room / 2 - 0.01; start -= charWidth) {
      if (Math.abs(start - middleStart) < Math.abs(best - middleStart)) best = start;
    }
    return { ...run, x: best, width: room };
  });
}

interface FontPageLike {
  getOperatorList(): Promise<unknown>;
  commonObjs: { get(name: string): unknown };
}

/**
 * Marks the runs set in a slanted face. The fonts of a page are known only once its drawing operations
 * are read, which is done on a page only when it uses a font not met before (a document has a handful);
 * a font that cannot be read counts as upright.
 */
async function markSlantedRuns(page: FontPageLike, runs: PdfTextRun[], slanted: Map<string, boolean>): Promise<void> {
  const unknown = [...new Set(runs.map((run) => run.fontName))].filter((name) => name !== "" && !slanted.has(name));
  if (unknown.length > 0) {
    let read = true;
    try {
      await page.getOperatorList();
    } catch {
      read = false;
    }
    for (const name of unknown) {
      let font: unknown = null;
      try {
        if (read) font = page.commonObjs.get(name);
      } catch {
        font = null;
      }
      slanted.set(name, isSlantedFont(font));
    }
  }
  for (const run of runs) if (slanted.get(run.fontName)) run.slanted = true;
}

/**
 * Far longer than any script, and read in seconds. A longer document is refused; it is read only until
 * a page with text shows it is no scan (a page without text is cheap to read), and up to this many pages.
 */
export const MAX_PDF_PAGES = 1000;

export interface ExtractOptions {
  /** Called after each page; awaiting it lets the page's own work run between pages. */
  betweenPages?: () => Promise<void>;
  /** Pages read so far, for the diagnostics of a failure. */
  onPage?: (count: number) => void;
}

/** Reads every page in the calling thread. */
export async function extractPdfPagesHere(bytes: Uint8Array, options: ExtractOptions = {}): Promise<PdfExtraction> {
  // PDF.js may take over the buffer it is given; the caller keeps its own.
  const pdf = await getDocumentProxy(bytes.slice(), IMPORT_OPTIONS);
  try {
    let producer: string | null = null;
    try {
      const { info } = (await pdf.getMetadata()) as { info?: Record<string, unknown> };
      const named = [info?.Creator, info?.Producer].find((v): v is string => typeof v === "string" && v !== "");
      producer = named ?? null;
    } catch {
      producer = null;
    }
    // Our own pages say which characters their shaped runs show, and stand on the page grid.
    const spanTexts: SpanTextReader | null = producer !== null && /^QuillFrame\b/.test(producer) ? await openSpanTexts(bytes) : null;
    const pages: PdfPage[] = [];
    const slanted = new Map<string, boolean>();
    let anyText = false;
    for (let number = 1; number <= pdf.numPages; number++) {
      const page = await pdf.getPage(number);
      const viewport = page.getViewport({ scale: 1 });
      const ownSize = viewport.width === PAGE_GEOMETRY.pageWidth && viewport.height === PAGE_GEOMETRY.pageHeight;
      const spans = spanTexts !== null && ownSize ? spanTexts.spansOf(number) : null;
      let runs: PdfTextRun[] | null = null;
      if (spans !== null) runs = ownPageRuns((await page.getTextContent({ includeMarkedContent: true })).items, spans);
      const own = runs !== null;
      runs ??= textRuns((await page.getTextContent()).items);
      await markSlantedRuns(page, runs, slanted);
      anyText ||= runs.length > 0;
      pages.push({ number, width: viewport.width, height: viewport.height, runs, ...(own ? { own } : {}) });
      page.cleanup();
      options.onPage?.(pages.length);
      // A cover and blank pages may come before the typed pages: only a document without text on any
      // page, up to the page limit, is taken for a scan.
      if (pdf.numPages > MAX_PDF_PAGES) {
        if (anyText) throw new PdfImportError(PDF_TOO_MANY_PAGES, "too_many_pages");
        if (number === MAX_PDF_PAGES) throw new PdfImportError(PDF_IMAGE_ONLY, "image_only");
      }
      await options.betweenPages?.();
    }
    if (!anyText) throw new PdfImportError(PDF_IMAGE_ONLY, "image_only");
    return { pages, producer };
  } finally {
    await pdf.loadingTask.destroy();
  }
}
