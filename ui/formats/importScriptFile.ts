// A file the writer picked for import, checked and converted into Fountain text by its kind. The PDF,
// Word and Final Draft converters are loaded on first use only.
import { SCRIPT_SIZE_LIMIT_BYTES } from "../screenplay/scriptSizeLimit";
import { diagnosticsOf, fileMissingMessage, fileTooLargeMessage, IMPORT_MESSAGES, ImportError } from "./importErrors";
import type { PdfExtraction, PdfImportSummary, PdfPage } from "./pdfImportTypes";
import type { PdfConversion } from "./pdfToFountain";
import type { DocxConversion } from "./docxToFountain";

export const MAX_IMPORT_BYTES = 64 * 1024 * 1024;
/** A converted script must open again as a script file. */
export const MAX_CONVERTED_BYTES = SCRIPT_SIZE_LIMIT_BYTES;
export const IMPORT_ACCEPT = ".fountain,.fdx,.pdf,.docx,.txt";

export type ImportKind = "fountain" | "fdx" | "pdf" | "docx" | "txt";

export interface ImportResult {
  content: string;
  suggestedTitle: string;
  summary: PdfImportSummary | null;
  notice: string | null;
}

export interface PdfImportModules {
  extractPdfPages(bytes: Uint8Array, onPage?: (count: number) => void): Promise<PdfExtraction>;
  pdfPagesToFountain(pages: readonly PdfPage[]): PdfConversion;
  pdfPagesToPlainText(pages: readonly PdfPage[]): string | null;
  formatPdfImportSummary(summary: PdfImportSummary): string;
}

export interface WordImportModules {
  /**
   * The file's conversion away from the page, in a worker whose memory goes when it ends; null where
   * none can start. Without it, or without a worker, the file is converted in the page.
   */
  convertApart?(file: Blob, options: { maxLength?: number }): Promise<DocxConversion | null>;
  docxToFountain(bytes: Uint8Array, options?: { maxLength?: number }): DocxConversion;
  formatPdfImportSummary(summary: PdfImportSummary): string;
}

export interface ImportModuleLoaders {
  loadPdf(): Promise<PdfImportModules>;
  loadWord(): Promise<WordImportModules>;
}

export const lazyImportModules: ImportModuleLoaders = {
  loadPdf: async () => {
    const [extract, convert] = await Promise.all([import("./pdfExtractInWorker"), import("./pdfToFountain")]);
    return { extractPdfPages: extract.extractPdfPages, ...convert };
  },
  loadWord: async () => {
    const [word, apart, convert] = await Promise.all([import("./docxToFountain"), import("./docxConvertInWorker"), import("./pdfToFountain")]);
    return {
      convertApart: apart.convertDocxInWorker,
      docxToFountain: word.docxToFountain,
      formatPdfImportSummary: convert.formatPdfImportSummary,
    };
  },
};

export function importKind(name: string): ImportKind | null {
  const m = /\.(fountain|fdx|pdf|docx|txt)$/.exec(name.toLowerCase());
  return m ? (m[1] as ImportKind) : null;
}

export const withoutExtension = (name: string) => name.replace(/\.[^.]*$/, "");

/** The file's text, refused when it is not UTF-8 instead of being read with replacement characters. */
function utf8Text(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new ImportError(IMPORT_MESSAGES.invalid_encoding, "invalid_encoding");
  }
}

const hasCode = (error: unknown, name: string): error is Error & { code: string } =>
  error instanceof Error && error.name === name && typeof (error as { code?: unknown }).code === "string";

async function importPdf(bytes: Uint8Array, loaders: ImportModuleLoaders): Promise<Omit<ImportResult, "suggestedTitle">> {
  let modules: PdfImportModules;
  try {
    modules = await loaders.loadPdf();
  } catch (error) {
    console.error("Failed to load the PDF import bundle", error);
    throw new ImportError(IMPORT_MESSAGES.pdfLoaderFailed, "loader_failed", diagnosticsOf(error));
  }
  let pagesRead: number | null = null;
  let extraction: PdfExtraction | null = null;
  try {
    extraction = await modules.extractPdfPages(bytes, (count) => {
      pagesRead = count;
    });
    pagesRead = extraction.pages.length;
    const { fountain, summary } = modules.pdfPagesToFountain(extraction.pages);
    return { content: fountain, summary, notice: modules.formatPdfImportSummary(summary) };
  } catch (error) {
    const details = { ...diagnosticsOf(error), pages: pagesRead, producer: extraction?.producer ?? null };
    if (hasCode(error, "PdfImportError")) {
      const plainText =
        error.code === "no_screenplay_structure" && extraction ? (modules.pdfPagesToPlainText(extraction.pages) ?? undefined) : undefined;
      throw new ImportError(error.message, error.code as ImportError["code"], details, plainText);
    }
    throw new ImportError(IMPORT_MESSAGES.pdfParseFailed, "parse_failed", details);
  }
}

async function importWord(
  file: Blob,
  read: () => Promise<Uint8Array>,
  loaders: ImportModuleLoaders,
): Promise<Omit<ImportResult, "suggestedTitle">> {
  let modules: WordImportModules;
  try {
    modules = await loaders.loadWord();
  } catch (error) {
    console.error("Failed to load the Word import bundle", error);
    throw new ImportError(IMPORT_MESSAGES.wordLoaderFailed, "loader_failed", diagnosticsOf(error));
  }
  try {
    const options = { maxLength: MAX_CONVERTED_BYTES };
    // In the page, read here and handed on: only the converter holds the bytes, and it lets them go
    // once unzipped.
    const { fountain, summary, mode } =
      (await modules.convertApart?.(file, options)) ?? modules.docxToFountain(await read(), options);
    if (mode === "plain" || summary === null) return { content: fountain, summary: null, notice: IMPORT_MESSAGES.wordPlainNotice };
    return { content: fountain, summary, notice: modules.formatPdfImportSummary(summary) };
  } catch (error) {
    // Told by name: the Word converter is loaded on first use, so its classes are not imported here.
    if (error instanceof Error && error.name === "DocxTooLongError") {
      throw new ImportError(IMPORT_MESSAGES.convertedTooLarge, "converted_too_large");
    }
    if (hasCode(error, "DocxImportError")) throw new ImportError(error.message, error.code as ImportError["code"], diagnosticsOf(error));
    throw new ImportError(IMPORT_MESSAGES.wordParseFailed, "parse_failed", diagnosticsOf(error));
  }
}

/** A Final Draft document read only as far as its text can still be opened again. */
async function finalDraftText(xml: string): Promise<string> {
  // The converter loads on first use: it stays out of the page's start-up.
  const { FdxTooLongError, finalDraftToFountain } = await import("./finalDraftReader");
  try {
    return finalDraftToFountain(xml, { maxLength: MAX_CONVERTED_BYTES });
  } catch (error) {
    if (error instanceof FdxTooLongError) throw new ImportError(IMPORT_MESSAGES.convertedTooLarge, "converted_too_large");
    throw error;
  }
}

/** True when reading the (empty) file fails because nothing is there; a slice of it would read nothing. */
async function isMissing(file: Blob): Promise<boolean> {
  try {
    await file.arrayBuffer();
    return false;
  } catch (error) {
    return error instanceof DOMException && error.name === "NotFoundError";
  }
}

export async function importScriptFile(
  file: Blob & { name: string },
  { maxBytes = MAX_IMPORT_BYTES, loaders = lazyImportModules }: { maxBytes?: number; loaders?: ImportModuleLoaders } = {},
): Promise<ImportResult> {
  const kind = importKind(file.name);
  if (kind === null) throw new ImportError(IMPORT_MESSAGES.invalid_file_type, "invalid_file_type");
  if (file.size === 0) {
    // A path with no file behind it (the file chooser's location bar takes a typed name as it is) comes
    // as an empty file that cannot be read: it is missing, not empty.
    if (await isMissing(file)) throw new ImportError(fileMissingMessage(file.name), "file_missing");
    throw new ImportError(IMPORT_MESSAGES.empty_file, "empty_file");
  }
  if (file.size > maxBytes) throw new ImportError(fileTooLargeMessage(maxBytes), "file_too_large");
  const suggestedTitle = withoutExtension(file.name);
  const bytes = async () => new Uint8Array(await file.arrayBuffer());
  switch (kind) {
    case "pdf":
      return { suggestedTitle, ...(await importPdf(await bytes(), loaders)) };
    case "docx":
      return { suggestedTitle, ...(await importWord(file, bytes, loaders)) };
    case "fdx":
      // The bytes are let go once decoded: a large file is not held twice while it converts.
      return { content: await finalDraftText(utf8Text(await bytes())), suggestedTitle, summary: null, notice: null };
    default:
      return { content: utf8Text(await bytes()), suggestedTitle, summary: null, notice: null };
  }
}
