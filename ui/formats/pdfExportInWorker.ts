// The PDF export made where the page stays responsive: in a worker started from a blob URL, or in the
// page itself where no worker can start.
import workerScript from "./pdfExport.worker?worker&url";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import type { ScreenplayFonts } from "../layout/screenplayFonts";
import { taskWorker } from "./blobWorker";

export interface PdfExportRequest {
  text: string;
  title: string;
  fonts: ScreenplayFonts;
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
    const { bytes, warning, pageCount } = await buildScreenplayPdf(request.text, request.title, request.fonts, {
      highlightParts: request.highlightParts,
    });
    return { bytes, warning, pageCount };
  }
  return worker.run<MadePdf>(request);
}
