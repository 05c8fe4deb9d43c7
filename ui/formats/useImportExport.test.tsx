import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ChangeEvent } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FONT_LOAD_FAILED } from "../layout/screenplayFonts";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { IMPORT_MESSAGES } from "./importErrors";
import { MAX_CONVERTED_BYTES } from "./importScriptFile";
import { PDF_PROGRESS, useImportExport, type ImportedDocument, type ImportExportOptions } from "./useImportExport";
import { useImportPicker } from "./useImportPicker";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** A session that runs each import's loader at once and keeps what it imported. */
function setup(over: Partial<ImportExportOptions> = {}) {
  const imported: ImportedDocument[] = [];
  const saveExport = vi.fn<(bytes: Uint8Array, kind: string, name: string) => Promise<string | null>>(async (_b, _k, name) => name);
  const options: ImportExportOptions = {
    commands: { saveExport },
    importDocument: async (loader) => {
      const document = await loader();
      if (document) imported.push(document);
    },
    documentValue: "INT. HALL - DAY\n\nANNA\nHello & bye.\n",
    title: "Pilot",
    ...over,
  };
  const hook = renderHook((props: ImportExportOptions) => useImportExport(props), { initialProps: options });
  return { hook, imported, saveExport, options };
}

function choose(hook: ReturnType<typeof setup>["hook"], file: File | null) {
  const input = document.createElement("input");
  input.type = "file";
  Object.defineProperty(input, "files", { value: file ? [file] : [] });
  input.value = "";
  act(() => hook.result.current.onImportInputChange({ target: input } as unknown as ChangeEvent<HTMLInputElement>));
  return input;
}

describe("useImportExport imports", () => {
  it("imports a chosen script as a new document named after the file and clears the notice", async () => {
    const { hook, imported } = setup();
    choose(hook, new File(["EXT. SEA - DAY\n"], "Sea Story.fountain"));
    await waitFor(() => expect(imported).toEqual([{ content: "EXT. SEA - DAY\n", title: "Sea Story" }]));
    expect(hook.result.current.notice).toBeNull();
  });

  it("shows a failure as an error notice and imports nothing", async () => {
    const { hook, imported } = setup();
    choose(hook, new File(["x"], "notes.rtf"));
    await waitFor(() => expect(hook.result.current.notice?.kind).toBe("error"));
    expect(hook.result.current.notice?.message).toBe(IMPORT_MESSAGES.invalid_file_type);
    expect(imported).toEqual([]);
  });

  it("refuses a converted text over 16 MiB, and keeps the document", async () => {
    const { hook, imported } = setup();
    choose(hook, new File([new Uint8Array(MAX_CONVERTED_BYTES + 1).fill(0x61)], "huge.txt"));
    await waitFor(() => expect(hook.result.current.notice).toEqual({ kind: "error", message: IMPORT_MESSAGES.convertedTooLarge }), {
      timeout: 20_000,
    });
    expect(imported).toEqual([]);
  }, 30_000);

  it("offers the plain text of a PDF that is not a screenplay, and imports it when asked", async () => {
    const { hook, imported } = setup();
    const { libreOfficeConvert } = await import("./testing/formatFixtures");
    const text = "Dear Sam,\n\nThank you for sending the script. We read it over the weekend.\n\nBest wishes,\nAnn\n";
    const letter = await libreOfficeConvert("letter.txt", text, "pdf");
    choose(hook, new File([letter as BlobPart], "Letter to Sam.pdf"));
    // A hang guard: reading the PDF took more than ten seconds on a loaded machine.
    await waitFor(() => expect(hook.result.current.notice?.action?.label).toBe("Import as plain text"), { timeout: 60_000 });
    expect(imported).toEqual([]);
    act(() => hook.result.current.notice!.action!.run());
    await waitFor(() => expect(imported).toEqual([{ content: text, title: "Letter to Sam" }]));
    expect(hook.result.current.notice).toBeNull();
  }, 120_000);
});

describe("useImportExport exports", () => {
  it("proposes the Fountain copy's name and reports the written file", async () => {
    const { hook, saveExport, options } = setup();
    await act(() => hook.result.current.exportFountain());
    expect(saveExport).toHaveBeenCalledWith(new TextEncoder().encode(options.documentValue), "fountain", "Pilot copy.fountain");
    expect(hook.result.current.notice).toEqual({ kind: "info", message: "Exported Pilot copy.fountain." });
  });

  it("writes no Fountain copy past the size a script may have: the program could not open it again", async () => {
    const { hook, saveExport, options } = setup();
    hook.rerender({ ...options, documentValue: "a".repeat(16 * 1024 * 1024 - 1) + "\u00e9" });
    await act(() => hook.result.current.exportFountain());
    expect(saveExport).not.toHaveBeenCalled();
    expect(hook.result.current.notice).toEqual({
      kind: "error",
      message: "\u201cPilot copy.fountain\u201d would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, then save again.",
    });
  });

  it("writes Final Draft with the title's name and the writer's text at the moment of the export", async () => {
    const { hook, saveExport, options } = setup();
    hook.rerender({ ...options, documentValue: "INT. LAB - NIGHT\n\nBOB\nR&D.\n", title: "Lab" });
    await act(() => hook.result.current.exportFdx());
    const [bytes, kind, name] = saveExport.mock.calls[0];
    expect([kind, name]).toEqual(["fdx", "Lab.fdx"]);
    expect(new TextDecoder().decode(bytes)).toContain("<Text>R&amp;D.</Text>");
  });

  it("names a PDF after the highlighted parts and adds the maker's warning to the notice", async () => {
    const fonts = readScreenplayFonts();
    const files: Record<string, Uint8Array> = {
      "CourierPrime-Regular.ttf": fonts.regular, "CourierPrime-Bold.ttf": fonts.bold,
      "CourierPrime-Italic.ttf": fonts.italic, "CourierPrime-BoldItalic.ttf": fonts.boldItalic,
    };
    vi.stubGlobal("fetch", async (url: string) => new Response(files[String(url).split("/").pop()!] as BodyInit));
    const { hook, saveExport } = setup({ documentValue: "INT. HALL - DAY\n\nANNA\nHello \u2603.\n\nBOB\nHi.\n" });
    await act(() => hook.result.current.exportPdf({ highlightParts: ["ANNA", "BOB"] }));
    const [bytes, kind, name] = saveExport.mock.calls[0];
    expect([kind, name]).toEqual(["pdf", "Pilot - ANNA, BOB.pdf"]);
    expect(new TextDecoder().decode(bytes.subarray(0, 5))).toBe("%PDF-");
    expect(hook.result.current.notice?.message).toMatch(/^Exported Pilot - ANNA, BOB\.pdf\. .*\u2603/);
  }, 30_000);

  it("shows that a PDF is being made, and a cancelled save dialog still leaves the notice before it", async () => {
    const fonts = readScreenplayFonts();
    const files: Record<string, Uint8Array> = {
      "CourierPrime-Regular.ttf": fonts.regular, "CourierPrime-Bold.ttf": fonts.bold,
      "CourierPrime-Italic.ttf": fonts.italic, "CourierPrime-BoldItalic.ttf": fonts.boldItalic,
    };
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    vi.stubGlobal("fetch", async (url: string) => {
      await held;
      return new Response(files[String(url).split("/").pop()!] as BodyInit);
    });
    // Fonts loaded once stay for the page session: this test loads them from an address of its own.
    const base = document.createElement("base");
    base.href = "http://fonts-slow.test/";
    document.head.append(base);
    const { hook, saveExport } = setup();
    await act(() => hook.result.current.exportFountain());
    const before = hook.result.current.notice;
    saveExport.mockResolvedValueOnce(null);
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = hook.result.current.exportPdf();
    });
    await waitFor(() => expect(hook.result.current.notice).toEqual({ kind: "info", message: PDF_PROGRESS }));
    release();
    await act(() => done);
    base.remove();
    expect(saveExport).toHaveBeenCalledTimes(2);
    expect(hook.result.current.notice).toEqual(before);
  }, 30_000);

  it("leaves the previous notice when the writer cancels, and shows failures", async () => {
    const { hook, saveExport } = setup();
    await act(() => hook.result.current.exportFountain());
    saveExport.mockResolvedValueOnce(null);
    await act(() => hook.result.current.exportFdx());
    expect(hook.result.current.notice).toEqual({ kind: "info", message: "Exported Pilot copy.fountain." });
    saveExport.mockRejectedValueOnce(new Error("\u201cPilot.fdx\u201d is one of your scripts."));
    await act(() => hook.result.current.exportFdx());
    expect(hook.result.current.notice).toEqual({ kind: "error", message: "\u201cPilot.fdx\u201d is one of your scripts." });
    // Fonts loaded once stay for the page session, so the failing load comes from another address.
    const base = document.createElement("base");
    base.href = "http://fonts-gone.test/";
    document.head.append(base);
    vi.stubGlobal("fetch", async () => new Response(null, { status: 404 }));
    await act(() => hook.result.current.exportPdf());
    base.remove();
    expect(hook.result.current.notice).toEqual({ kind: "error", message: FONT_LOAD_FAILED });
    act(() => hook.result.current.dismissNotice());
    expect(hook.result.current.notice).toBeNull();
  });
});

describe("useImportPicker", () => {
  it("sets the accept list and opens the chooser", () => {
    const input = document.createElement("input");
    const click = vi.spyOn(input, "click").mockImplementation(() => undefined);
    const { result } = renderHook(() => useImportPicker({ current: input }));
    result.current();
    expect(input.accept).toBe(".fountain,.fdx,.pdf,.docx,.txt");
    result.current(".pdf");
    expect([input.accept, click.mock.calls.length]).toEqual([".pdf", 2]);
  });
});
