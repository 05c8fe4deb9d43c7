// The import's failures as the writer reads them.

export type ImportErrorCode =
  | "invalid_file_type" | "empty_file" | "file_missing" | "file_too_large" | "loader_failed" | "parse_failed" | "invalid_encoding"
  | "image_only" | "no_screenplay_structure" | "not_a_docx" | "document_too_large" | "empty_document"
  | "converted_too_large" | "too_many_pages";

export interface ImportDiagnostics {
  error_name: string;
  error_message: string;
  pages?: number | null;
  producer?: string | null;
}

export class ImportError extends Error {
  override readonly name = "ImportError";
  constructor(
    message: string,
    readonly code: ImportErrorCode,
    readonly details?: ImportDiagnostics,
    /** Text that can be imported instead, as written. */
    readonly plainText?: string,
  ) {
    super(message);
  }
}

export const IMPORT_MESSAGES = {
  invalid_file_type:
    "That file type is not supported. Upload a .fountain, .fdx (Final Draft), .pdf, .docx (Word) or .txt file, or paste the script text instead.",
  empty_file:
    "That file arrived empty. If it lives in Google Drive, iCloud or another cloud folder, download it to this device first, then choose it again.",
  pdfLoaderFailed: "PDF support could not be loaded. Check your connection and try again.",
  wordLoaderFailed: "Word support could not be loaded. Check your connection and try again.",
  pdfParseFailed:
    "That PDF could not be read. Save it again from the program that made it, upload a .docx or .fountain instead, or paste the text.",
  wordParseFailed: "That Word document could not be read. Save it again as .docx, export a PDF, or paste the text instead.",
  invalid_encoding: "That file's text is not UTF-8, so it cannot be imported as it is. Save it again as UTF-8 text and choose it again.",
  wordPlainNotice:
    "No screenplay layout was found, so the text was imported as written. Check that scene headings start with INT. or EXT. and that character names are in capitals on their own line.",
  convertedTooLarge:
    "That converts to a script too large to open again (over 16MB). Split it into parts, or remove what is not script text, and import again.",
} as const;

/** A chosen path with no file behind it: what File › Open says of a script that isn't there. */
export const fileMissingMessage = (name: string) =>
  `\u201c${name}\u201d isn't there any more. It may have been moved, renamed or deleted.`;

export const fileTooLargeMessage = (maxBytes: number) => `File size must be under ${Math.floor(maxBytes / (1024 * 1024))}MB.`;

export function diagnosticsOf(error: unknown): ImportDiagnostics {
  const name = error instanceof Error ? error.name : typeof error;
  const message = error instanceof Error ? error.message : String(error);
  return { error_name: name, error_message: message.slice(0, 200) };
}
