// Positioned text runs of every page, read with PDF.js (the serverless build that unpdf carries, which
// runs in whatever thread calls it). Eval is off and XFA forms are not read; PDF.js never runs a
// document's scripts unless a viewer loads its scripting sandbox, which this page does not.
// PDF.js uses the iterator helpers (Iterator, .toArray(), …), which Node 20 and older web views lack;
// core-js adds them only where they are missing.
import "core-js/actual/iterator";
import { getDocumentProxy } from "unpdf";
import type { PdfExtraction, PdfPage, PdfTextRun } from "./pdfImportTypes";

export const PDFJS_OPTIONS = { isEvalSupported: false, enableXfa: false, disableFontFace: true, useSystemFonts: false } as const;

interface TextItemLike {
  str?: string;
  transform?: number[];
  width?: number;
  fontName?: string;
}

export function textRuns(items: readonly unknown[]): PdfTextRun[] {
  const runs: PdfTextRun[] = [];
  for (const raw of items) {
    const item = raw as TextItemLike;
    if (typeof item.str !== "string" || item.str.trim() === "") continue;
    if (!Array.isArray(item.transform) || item.transform.length < 6) continue;
    runs.push({ x: item.transform[4], y: item.transform[5], width: item.width ?? 0, text: item.str, fontName: item.fontName ?? "" });
  }
  return runs;
}

export interface ExtractOptions {
  /** Called after each page; awaiting it lets the page's own work run between pages. */
  betweenPages?: () => Promise<void>;
  /** Pages read so far, for the diagnostics of a failure. */
  onPage?: (count: number) => void;
}

/** Reads every page in the calling thread. */
export async function extractPdfPagesHere(bytes: Uint8Array, options: ExtractOptions = {}): Promise<PdfExtraction> {
  // PDF.js may take over the buffer it is given; the caller keeps its own.
  const pdf = await getDocumentProxy(bytes.slice(), PDFJS_OPTIONS);
  try {
    let producer: string | null = null;
    try {
      const { info } = (await pdf.getMetadata()) as { info?: Record<string, unknown> };
      const named = [info?.Creator, info?.Producer].find((v): v is string => typeof v === "string" && v !== "");
      producer = named ?? null;
    } catch {
      producer = null;
    }
    const pages: PdfPage[] = [];
    for (let number = 1; number <= pdf.numPages; number++) {
      const page = await pdf.getPage(number);
      const viewport = page.getViewport({ scale: 1 });
      const content = await page.getTextContent();
      pages.push({ number, width: viewport.width, height: viewport.height, runs: textRuns(content.items) });
      page.cleanup();
      options.onPage?.(pages.length);
      await options.betweenPages?.();
    }
    return { pages, producer };
  } finally {
    await pdf.loadingTask.destroy();
  }
}
