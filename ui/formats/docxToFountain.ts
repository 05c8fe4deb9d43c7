// Word documents converted into Fountain through the same reading as a printed screenplay PDF.
import { DocxImportError, type DocxParagraph } from "./docxImportTypes";
import { readDocumentXml } from "./docxZip";
import { parseDocumentXml } from "./docxXml";
import { layoutSyntheticPages, normaliseParagraph, placeParagraphs, SYNTHETIC } from "./docxLayout";
import { PdfImportError, type PdfImportSummary } from "./pdfImportTypes";
import { pdfPagesToFountain } from "./pdfToFountain";

export interface DocxConversion {
  fountain: string;
  summary: PdfImportSummary | null;
  mode: "layout" | "plain";
}

/** Every paragraph's lines as written; a run of empty paragraphs between text is one empty line. */
export function docxParagraphsToPlainText(paragraphs: readonly DocxParagraph[]): string {
  const out: string[] = [];
  let gap = false;
  for (const p of paragraphs.map(normaliseParagraph)) {
    if (p.lines.length === 0) {
      gap = out.length > 0;
      continue;
    }
    if (gap) out.push("");
    gap = false;
    out.push(...p.lines);
  }
  return `${out.join("\n")}\n`;
}

export function docxParagraphsToFountain(paragraphs: readonly DocxParagraph[]): DocxConversion {
  const normalised = paragraphs.map(normaliseParagraph);
  if (normalised.every((p) => p.lines.length === 0)) throw new DocxImportError("empty_document");
  const pages = layoutSyntheticPages(normalised, placeParagraphs(normalised));
  try {
    const { fountain, summary } = pdfPagesToFountain(pages, { lineHeight: SYNTHETIC.lineHeight });
    return { fountain, summary, mode: "layout" };
  } catch (error) {
    if (error instanceof PdfImportError && error.code === "no_screenplay_structure") {
      return { fountain: docxParagraphsToPlainText(paragraphs), summary: null, mode: "plain" };
    }
    throw error;
  }
}

export function docxToFountain(bytes: Uint8Array): DocxConversion {
  return docxParagraphsToFountain(parseDocumentXml(readDocumentXml(bytes)));
}
