// Worker entry: writes the screenplay PDF away from the page's thread.
import { desktopFallbackFonts, noFallbackFonts, type FallbackFontService } from "../desktop/fallbackFonts";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { loadScreenplayFonts } from "../layout/screenplayFonts";
import { SHAPING_ENGINE_PATH, useShapingEngineAt } from "../layout/shaping";
import { serveWorkerTasks } from "./blobWorker";
import type { PdfExportRequest } from "./pdfExportInWorker";

// The worker's way to the fonts of the writer's computer, kept for later exports (files fetched once).
let fallback: { origin: string | null; service: FallbackFontService } | null = null;

function fallbackFontsAt(origin: string | null): FallbackFontService {
  if (fallback?.origin !== origin) fallback = { origin, service: origin ? desktopFallbackFonts(origin) : noFallbackFonts };
  return fallback.service;
}

serveWorkerTasks(async (payload) => {
  const { text, title, fontFolder, highlightParts, fallbackFontsOrigin } = payload as PdfExportRequest;
  const fonts = await loadScreenplayFonts(fontFolder);
  // The shaping engine is served beside the screenplay font, from the page's origin.
  useShapingEngineAt(new URL(SHAPING_ENGINE_PATH, fontFolder).href);
  const fallbackFonts = fallbackFontsAt(fallbackFontsOrigin ?? null);
  const { bytes, warning, pageCount } = await buildScreenplayPdf(text, title, fonts, { highlightParts, fallbackFonts });
  return { value: { bytes, warning, pageCount }, transfer: [bytes.buffer] };
});
