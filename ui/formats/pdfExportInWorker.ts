// The PDF export made where the page stays responsive: in a worker started from a blob URL, or in the
// page itself where no worker can start. The PDF writer and its font library are loaded only where
// the PDF is made.
import workerScript from "./pdfExport.worker?worker&url";
import { taskWorker } from "./blobWorker";

export interface PdfExportRequest {
  text: string;
  title: string;
  /** Absolute address of the screenplay font's folder: the worker fetches the faces itself. */
  fontFolder: string;
  highlightParts: readonly string[];
}

export interface MadePdf {
  bytes: Uint8Array;
  warning: string | null;
  pageCount: number;
}

export async function makeScreenplayPdf(request: PdfExportRequest): Promise<MadePdf> {
  let worker;
  try {
    worker = await taskWorker(workerScript);
  } catch {
    const [{ buildScreenplayPdf }, { loadScreenplayFonts }] = await Promise.all([
      import("../layout/buildScreenplayPdf"),
      import("../layout/screenplayFonts"),
    ]);
    const fonts = await loadScreenplayFonts(request.fontFolder);
    const { bytes, warning, pageCount } = await buildScreenplayPdf(request.text, request.title, fonts, {
      highlightParts: request.highlightParts,
    });
    return { bytes, warning, pageCount };
  }
  return worker.run<MadePdf>(request);
}
