// Records of the Word import.

export type DocxImportErrorCode = "not_a_docx" | "document_too_large" | "empty_document";

export const DOCX_MESSAGES: Record<DocxImportErrorCode, string> = {
  not_a_docx: "That file is not a Word document. Save it as .docx and try again.",
  document_too_large: "That Word document is too large to convert here. Export it to PDF, or paste the text instead.",
  empty_document: "That Word document has no text in it.",
};

export class DocxImportError extends Error {
  override readonly name = "DocxImportError";
  constructor(readonly code: DocxImportErrorCode) {
    super(DOCX_MESSAGES[code]);
  }
}

/** The document's text alone is longer than the converted script may be; nothing was laid out. */
export class DocxTooLongError extends Error {
  override readonly name = "DocxTooLongError";
  constructor(readonly atLeast: number) {
    super(`The converted script would be at least ${atLeast} characters long.`);
  }
}

/** The largest uncompressed main document part that is converted. */
export const MAX_DOCUMENT_XML_BYTES = 64 * 1024 * 1024;

export type DocxAlign = "left" | "center" | "right" | "both";

export interface DocxParagraph {
  /** Runs' text, tabs as tab characters and line breaks as newlines. */
  text: string;
  align: DocxAlign | null;
  /** Points. */
  indentLeft: number;
  /** Points, negative for a hanging indent. */
  firstLine: number;
  styleId: string | null;
  /** Paragraph spacing above and below, in points (0 when the paragraph sets none itself). */
  spaceBefore: number;
  spaceAfter: number;
  pageBreakBefore: boolean;
  pageBreakAfter: boolean;
}
