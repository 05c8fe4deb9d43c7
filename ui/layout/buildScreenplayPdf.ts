import { isTooLongToLayOut, PDF_TOO_LONG_MESSAGE } from "./largeScript";
import { cleanText } from "./cleanText";
import { drawScreenplayPdfReporting } from "./drawScreenplayPdf";
import { parseScreenplay } from "./model";
import { unprintableWarning } from "./printableText";
import { layoutOfTokens, structureOfTokens } from "./sharedLayout";
import { highlightSubject, highlightTitleSuffix, uniquePartIds } from "./readingParts";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import type { ScreenplayFonts } from "./screenplayFonts";

export interface PdfExportResult {
  bytes: Uint8Array;
  /** Body pages of the layout. */
  pageCount: number;
  /** Shown with the success notice: simplified formatting, or characters the font could not print. */
  warning: string | null;
  /** Characters no font could print, in order of first appearance. */
  unprintable: string[];
}

export const SIMPLIFIED_FORMATTING_WARNING =
  "The script could not be fully parsed, so the PDF uses simplified formatting.";

/** A title-page value as the title page prints it (no notes, no emphasis markers), on one line. */
function printedValue(value: string | null | undefined): string {
  if (!value) return "";
  return cleanText(value).replace(/\s+/g, " ").trim();
}

export async function buildScreenplayPdf(
  text: string,
  fallbackTitle: string | null | undefined,
  fonts: ScreenplayFonts,
  options: { highlightParts?: readonly string[] | null; fallbackFonts?: FallbackFontService } = {},
): Promise<PdfExportResult> {
  if (isTooLongToLayOut(text)) throw new Error(PDF_TOO_LONG_MESSAGE);
  const parsed = parseScreenplay(text);
  const structure = structureOfTokens(parsed.tokens);
  const layout = layoutOfTokens(parsed.tokens);
  const baseTitle = printedValue(structure.titlePage?.title) || fallbackTitle || "Screenplay";
  const parts = uniquePartIds(options.highlightParts);
  const authors = (structure.titlePage?.authors ?? []).map(printedValue).filter((a) => a !== "");
  const drawn = await drawScreenplayPdfReporting(layout, {
    fonts,
    fallbackFonts: options.fallbackFonts,
    title: baseTitle + highlightTitleSuffix(parts),
    author: authors.length > 0 ? authors.join(", ") : null,
    highlightParts: parts,
    highlightSubject: parts.length > 0 ? highlightSubject(parts) : null,
  });
  const warnings = [parsed.error !== null ? SIMPLIFIED_FORMATTING_WARNING : null, unprintableWarning(drawn.unprintable)];
  const warning = warnings.filter((w): w is string => w !== null).join(" ");
  return { bytes: drawn.bytes, pageCount: layout.pageCount, warning: warning === "" ? null : warning, unprintable: drawn.unprintable };
}
