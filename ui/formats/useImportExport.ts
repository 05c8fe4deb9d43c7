// The page's import and export: a picked file through the import pipeline into the document session,
// the script out as PDF, Final Draft or a Fountain copy through the export command, every outcome as
// one notice.
import { useCallback, useRef, useState, type ChangeEvent } from "react";
import { highlightFileSuffix, uniquePartIds } from "../layout/readingParts";
import { SCREENPLAY_FONT_FOLDER } from "../layout/screenplayFontFolder";
import type { Notice } from "../dialogs/notices";
import { IMPORT_MESSAGES, ImportError } from "./importErrors";
import { exceedsScriptSize, tooLargeToSaveMessage } from "../screenplay/scriptSizeLimit";
import { importScriptFile, MAX_IMPORT_BYTES, withoutExtension } from "./importScriptFile";

export type ExportKind = "pdf" | "fountain" | "fdx";

export interface ImportedDocument {
  content: string;
  title: string;
}

export interface ExportCommands {
  /** Resolves to the written file's name, or null when the writer cancelled; rejects with the message. */
  saveExport(bytes: Uint8Array, kind: ExportKind, name: string): Promise<string | null>;
}

export interface ImportExportOptions {
  commands: ExportCommands;
  importDocument(loader: () => Promise<ImportedDocument | null | undefined>): Promise<void>;
  /** The script text. */
  documentValue: string;
  /** The script text as it is now, where `documentValue` follows the typing a frame later. */
  readText?: () => string;
  /** The script's title. */
  title: string;
}

export interface ImportExportState {
  notice: Notice | null;
  dismissNotice(): void;
  onImportInputChange(event: ChangeEvent<HTMLInputElement>): void;
  exportPdf(options?: { highlightParts?: readonly string[] | null }): Promise<void>;
  exportFountain(): Promise<void>;
  exportFdx(): Promise<void>;
}

const utf8 = (text: string) => new TextEncoder().encode(text);
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));
/** Shown while the PDF is being made, which takes some seconds for a long script. */
export const PDF_PROGRESS = "Making the PDF…";
const tooLargeNotice: Notice = { kind: "error", message: IMPORT_MESSAGES.convertedTooLarge };

export function useImportExport({ commands, importDocument, documentValue, readText, title }: ImportExportOptions): ImportExportState {
  const [notice, setNotice] = useState<Notice | null>(null);
  // The exports read the text and title at the moment they run; the functions themselves stay the same.
  const current = useRef({ commands, importDocument, documentValue: () => readText?.() ?? documentValue, title });
  current.current = { commands, importDocument, documentValue: () => readText?.() ?? documentValue, title };

  const dismissNotice = useCallback(() => setNotice(null), []);

  const importPlainText = useCallback((plainText: string, fileName: string) => {
    if (exceedsScriptSize(plainText)) {
      setNotice(tooLargeNotice);
      return;
    }
    setNotice(null);
    void current.current.importDocument(async () => ({ content: plainText, title: withoutExtension(fileName) }));
  }, []);

  const onImportInputChange = useCallback(
    (event: ChangeEvent<HTMLInputElement>) => {
      const input = event.target;
      const file = input.files?.[0];
      // Cleared so that choosing the same file again is a change too.
      input.value = "";
      if (!file) return;
      void current.current.importDocument(async () => {
        try {
          const result = await importScriptFile(file, { maxBytes: MAX_IMPORT_BYTES });
          if (exceedsScriptSize(result.content)) {
            setNotice(tooLargeNotice);
            return null;
          }
          setNotice(result.notice ? { kind: "info", message: result.notice } : null);
          return { content: result.content, title: result.suggestedTitle };
        } catch (error) {
          const plainText = error instanceof ImportError ? error.plainText : undefined;
          setNotice({
            kind: "error",
            message: messageOf(error),
            ...(plainText !== undefined
              ? { action: { label: "Import as plain text", run: () => importPlainText(plainText, file.name) } }
              : {}),
          });
          return null;
        }
      });
    },
    [importPlainText],
  );

  const exportWith = useCallback(async (kind: ExportKind, suffix: string, make: () => Promise<{ bytes: Uint8Array; warning: string | null }>, progress?: string) => {
    const { commands: exportCommands, title: scriptTitle } = current.current;
    const name = kind === "fountain" ? `${scriptTitle} copy.fountain` : `${scriptTitle}${suffix}.${kind}`;
    try {
      // A long make shows that it is under way; the notice before it comes back once the bytes are
      // ready, so a cancelled save dialog leaves it as it was.
      let before: Notice | null = null;
      const working: Notice | null = progress ? { kind: "info", message: progress } : null;
      if (working) {
        setNotice((previous) => {
          before = previous;
          return working;
        });
      }
      const made = await make().finally(() => {
        if (working) setNotice((shown) => (shown === working ? before : shown));
      });
      const { bytes, warning } = made;
      const written = await exportCommands.saveExport(bytes, kind, name);
      if (written === null) return;
      setNotice({ kind: "info", message: `Exported ${written}.${warning ? ` ${warning}` : ""}` });
    } catch (error) {
      setNotice({ kind: "error", message: messageOf(error) });
    }
  }, []);

  const exportPdf = useCallback(
    (options: { highlightParts?: readonly string[] | null } = {}) => {
      const parts = uniquePartIds(options.highlightParts);
      return exportWith("pdf", highlightFileSuffix(parts), async () => {
        const text = current.current.documentValue();
        const scriptTitle = current.current.title;
        // The PDF writer is loaded when the writer first exports a PDF.
        const { makeScreenplayPdf } = await import("./pdfExportInWorker");
        const fontFolder = new URL(SCREENPLAY_FONT_FOLDER, document.baseURI).href;
        return makeScreenplayPdf({ text, title: scriptTitle, fontFolder, highlightParts: parts });
      }, PDF_PROGRESS);
    },
    [exportWith],
  );

  const exportFdx = useCallback(
    () =>
      exportWith("fdx", "", async () => {
        const text = current.current.documentValue();
        // The Final Draft writer is loaded when the writer first exports one.
        const { fountainToFinalDraft } = await import("./finalDraftWriter");
        const { xml, warning } = fountainToFinalDraft(text);
        return { bytes: utf8(xml), warning };
      }),
    [exportWith],
  );

  const exportFountain = useCallback(
    () =>
      exportWith("fountain", "", async () => {
        const text = current.current.documentValue();
        // A copy the program could not open again is not written.
        if (exceedsScriptSize(text)) throw new Error(tooLargeToSaveMessage(`${current.current.title} copy.fountain`));
        return { bytes: utf8(text), warning: null };
      }),
    [exportWith],
  );

  return { notice, dismissNotice, onImportInputChange, exportPdf, exportFountain, exportFdx };
}
