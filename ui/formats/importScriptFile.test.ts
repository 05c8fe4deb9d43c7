import { afterEach, describe, expect, it, vi } from "vitest";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { FDX_PARSE_FAILED } from "./finalDraftReader";
import { IMPORT_MESSAGES, ImportError } from "./importErrors";
import { WorkerTaskError } from "./blobWorker";
import type { DocxConversion } from "./docxToFountain";
import { importScriptFile, lazyImportModules, MAX_CONVERTED_BYTES, MAX_IMPORT_BYTES } from "./importScriptFile";
import { PDF_IMAGE_ONLY, PDF_NOT_A_SCREENPLAY } from "./pdfImportTypes";
import { imageOnlyPdf, LIBREOFFICE_TEST_MS, libreOfficeConvert, makeDocx } from "./testing/formatFixtures";

const file = (contents: BlobPart | Uint8Array, name: string) => new File([contents as BlobPart], name);

async function failure(promise: Promise<unknown>): Promise<ImportError> {
  try {
    await promise;
  } catch (error) {
    return error as ImportError;
  }
  throw new Error("the import did not fail");
}

afterEach(() => vi.restoreAllMocks());

describe("importScriptFile checks", () => {
  it.each([
    ["notes.rtf", "hello", "invalid_file_type", IMPORT_MESSAGES.invalid_file_type],
    ["empty.fountain", "", "empty_file", IMPORT_MESSAGES.empty_file],
    ["old.txt", new Uint8Array([0x49, 0x4e, 0x54, 0x2e, 0x20, 0x43, 0x41, 0x46, 0xc9, 0x0a]), "invalid_encoding", IMPORT_MESSAGES.invalid_encoding],
    ["report.docx", "INT. HOUSE - DAY\n", "not_a_docx", "That file is not a Word document. Save it as .docx and try again."],
    ["broken.pdf", "%PDF-1.7\nthis is not a PDF at all", "parse_failed", IMPORT_MESSAGES.pdfParseFailed],
  ])("%s is refused", async (name, contents, code, message) => {
    const error = await failure(importScriptFile(file(contents, name)));
    expect(error).toBeInstanceOf(ImportError);
    expect([error.code, error.message]).toEqual([code, message]);
  });

  it("says a chosen path with no file behind it isn't there, as Open does, where an empty file arrived empty", async () => {
    // What the web engine hands over for a path that does not exist: no bytes, and a read that finds nothing.
    const missing = file("", "keeperkeeper.pdf");
    vi.spyOn(missing, "arrayBuffer").mockRejectedValue(new DOMException("gone", "NotFoundError"));
    const error = await failure(importScriptFile(missing));
    expect([error.code, error.message]).toEqual([
      "file_missing",
      "\u201ckeeperkeeper.pdf\u201d isn't there any more. It may have been moved, renamed or deleted.",
    ]);
  });

  it("refuses a file one byte over the limit before reading it", async () => {
    const big = file(new Uint8Array(MAX_IMPORT_BYTES + 1), "huge.pdf");
    const error = await failure(importScriptFile(big, { maxBytes: MAX_IMPORT_BYTES }));
    expect([error.code, error.message]).toEqual(["file_too_large", "File size must be under 64MB."]);
  }, 30_000);

  it("reads an upper-case .FDX as Final Draft and passes the reader's errors on", async () => {
    const fdx = `<FinalDraft><Content><Paragraph Type="Scene Heading"><Text>INT. A - DAY</Text></Paragraph></Content></FinalDraft>`;
    expect(await importScriptFile(file(fdx, "Pilot.FDX"))).toEqual({
      content: "\nINT. A - DAY\n\n", suggestedTitle: "Pilot", summary: null, notice: null,
    });
    const error = await failure(importScriptFile(file("<FinalDraft>", "bad.fdx")));
    expect(error.message).toBe(FDX_PARSE_FAILED);
  });

  it("takes Fountain and plain text as they are, named without the last extension", async () => {
    expect(await importScriptFile(file("INT. CAFÉ - DAY\r\n", "my.draft.fountain"))).toEqual({
      content: "INT. CAFÉ - DAY\r\n", suggestedTitle: "my.draft", summary: null, notice: null,
    });
  });

  it.each([
    ["PDF", "a.pdf", "loadPdf", IMPORT_MESSAGES.pdfLoaderFailed, "Failed to load the PDF import bundle"],
    ["Word", "a.docx", "loadWord", IMPORT_MESSAGES.wordLoaderFailed, "Failed to load the Word import bundle"],
  ] as const)("reports a %s bundle that cannot load", async (_, name, loader, message, logged) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const loaders = { ...lazyImportModules, [loader]: () => Promise.reject(new TypeError("Importing a module script failed.")) };
    const error = await failure(importScriptFile(file("x", name), { loaders }));
    expect([error.code, error.message]).toEqual(["loader_failed", message]);
    expect(error.details).toEqual({ error_name: "TypeError", error_message: "Importing a module script failed." });
    expect(errors).toHaveBeenCalledWith(logged, expect.any(TypeError));
  });
});

describe("importScriptFile conversions", () => {
  it("imports our own PDF with the summary as its notice", async () => {
    const pdf = await buildScreenplayPdf("INT. HALL - DAY\n\nANNA\nHello there.\n\nBOB\nHi.\n", "Hall", readScreenplayFonts());
    const result = await importScriptFile(file(pdf.bytes, "Hall.pdf"));
    expect(result.content).toBe("INT. HALL - DAY\n\nANNA\nHello there.\n\nBOB\nHi.\n");
    expect(result.notice).toBe("Imported 1 page: 1 scene, 2 character cues, 2 lines of dialogue.");
    expect(result.suggestedTitle).toBe("Hall");
  }, 30_000);

  it("offers the text of a LibreOffice letter PDF as plain text", async () => {
    const letter = "Dear Sam,\n\nThank you for sending the script. We read it over the weekend.\n\nBest wishes,\nAnn\n";
    const pdf = await libreOfficeConvert("letter.txt", letter, "pdf");
    const error = await failure(importScriptFile(file(pdf, "letter.pdf")));
    expect([error.code, error.message]).toEqual(["no_screenplay_structure", PDF_NOT_A_SCREENPLAY]);
    expect(error.plainText).toBe(letter);
    expect(error.details).toMatchObject({ error_name: "PdfImportError", pages: 1, producer: expect.stringContaining("Writer") });
  }, LIBREOFFICE_TEST_MS);

  it("refuses an image-only PDF as a scan", async () => {
    const error = await failure(importScriptFile(file(imageOnlyPdf(), "scan.pdf")));
    expect([error.code, error.message, error.plainText]).toEqual(["image_only", PDF_IMAGE_ONLY, undefined]);
  }, 30_000);

  it("imports a Word screenplay with its summary, and a Word letter with the plain-text notice", async () => {
    const script = makeDocx([{ text: "INT. HALL - DAY" }, { text: "ANNA" }, { text: "Hello." }]);
    expect(await importScriptFile(file(script, "Hall.docx"))).toMatchObject({
      content: "INT. HALL - DAY\n\nANNA\nHello.\n",
      notice: "Imported 1 page: 1 scene, 1 character cue, 1 line of dialogue.",
    });
    const letter = makeDocx([{ text: "Dear Sam," }, { text: "See you soon." }]);
    expect(await importScriptFile(file(letter, "Letter.docx"))).toEqual({
      content: "Dear Sam,\nSee you soon.\n", suggestedTitle: "Letter", summary: null, notice: IMPORT_MESSAGES.wordPlainNotice,
    });
  }, 30_000);

  it("takes a Word file's conversion from the worker as from the page, its refusals too, and converts in the page without one", async () => {
    const letter = makeDocx([{ text: "Dear Sam," }, { text: "See you soon." }]);
    const inPage = await importScriptFile(file(letter, "Letter.docx"));
    const handed: Blob[] = [];
    const word = await lazyImportModules.loadWord();
    const apart = (convertApart: (file: Blob) => Promise<DocxConversion | null>) => ({
      ...lazyImportModules,
      loadWord: async () => ({
        ...word,
        convertApart: (f: Blob, options: { maxLength?: number }) => {
          handed.push(f);
          expect(options).toEqual({ maxLength: MAX_CONVERTED_BYTES });
          return convertApart(f);
        },
      }),
    });
    const worker = apart(async (f) => word.docxToFountain(new Uint8Array(await f.arrayBuffer()), { maxLength: MAX_CONVERTED_BYTES }));
    expect(await importScriptFile(file(letter, "Letter.docx"), { loaders: worker })).toEqual(inPage);
    expect(await importScriptFile(file(letter, "Letter.docx"), { loaders: apart(async () => null) })).toEqual(inPage);
    expect(handed).toHaveLength(2);
    // The worker's errors come by name and code, as its classes do not cross over.
    for (const [thrown, code, message] of [
      [new WorkerTaskError("DocxTooLongError", "too long"), "converted_too_large", IMPORT_MESSAGES.convertedTooLarge],
      [new WorkerTaskError("DocxImportError", "empty", "empty_document"), "empty_document", "empty"],
      [new Error("The worker stopped."), "parse_failed", IMPORT_MESSAGES.wordParseFailed],
    ] as const) {
      const error = await failure(importScriptFile(file(letter, "Letter.docx"), { loaders: apart(() => Promise.reject(thrown)) }));
      expect([error.code, error.message]).toEqual([code, message]);
    }
  }, 30_000);
});
