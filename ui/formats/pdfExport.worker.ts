// Worker entry: writes the screenplay PDF away from the page's thread.
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { loadScreenplayFonts } from "../layout/screenplayFonts";
import { serveWorkerTasks } from "./blobWorker";
import type { PdfExportRequest } from "./pdfExportInWorker";

serveWorkerTasks(async (payload) => {
  const { text, title, fontFolder, highlightParts } = payload as PdfExportRequest;
  const fonts = await loadScreenplayFonts(fontFolder);
  const { bytes, warning, pageCount } = await buildScreenplayPdf(text, title, fonts, { highlightParts });
  return { value: { bytes, warning, pageCount }, transfer: [bytes.buffer] };
});
