// The PDF export made where the page stays responsive: in a worker started from a blob URL, or in the
// page itself where no worker can start. The PDF writer and its font library are loaded only where
// the PDF is made.
import workerScript from "./pdfExport.worker?worker&url";
import { runsInDesktop } from "../desktop/bridge";
import { taskWorker } from "./blobWorker";

export interface PdfExportRequest {
  text: string;
  title: string;
  /** Absolute address of the screenplay font's folder: the worker fetches the faces itself. */
  fontFolder: string;
  highlightParts: readonly string[];
  /**
   * The desktop program's origin, whose installed fonts print what the screenplay font lacks; null for
   * none. Unset: the page's own origin inside the desktop program, none outside it.
   */
  fallbackFontsOrigin?: string | null;
}

export interface MadePdf {
  bytes: Uint8Array;
  warning: string | null;
  pageCount: number;
}

export async function makeScreenplayPdf(asked: PdfExportRequest): Promise<MadePdf> {
  const request: PdfExportRequest = {
    ...asked,
    fallbackFontsOrigin: asked.fallbackFontsOrigin !== undefined ? asked.fallbackFontsOrigin : desktopOrigin(),
  };
  let worker;
  try {
    worker = await taskWorker(workerScript);
  } catch {
    const [{ buildScreenplayPdf }, { loadScreenplayFonts }, { desktopFallbackFonts, noFallbackFonts }] = await Promise.all([
      import("../layout/buildScreenplayPdf"),
      import("../layout/screenplayFonts"),
      import("../desktop/fallbackFonts"),
    ]);
    const fonts = await loadScreenplayFonts(request.fontFolder);
    const origin = request.fallbackFontsOrigin;
    const { bytes, warning, pageCount } = await buildScreenplayPdf(request.text, request.title, fonts, {
      highlightParts: request.highlightParts,
      fallbackFonts: origin ? desktopFallbackFonts(origin) : noFallbackFonts,
    });
    return { bytes, warning, pageCount };
  }
  return worker.run<MadePdf>(request);
}

function desktopOrigin(): string | null {
  return runsInDesktop() ? `${location.protocol}//${location.host}` : null;
}
