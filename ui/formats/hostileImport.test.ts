// Hostile import files end in their notice, and the readers stay linear in the file's size. The time
// limits here are hang guards far above any plausible time (each of these files took from tens of
// seconds to hours before); speed itself is measured by the benchmark.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { readScreenplayFonts } from "../layout/testing/nodeFonts";
import { parseDocumentXml } from "./docxXml";
import { FDX_PARSE_FAILED, FdxTooLongError, finalDraftToFountain } from "./finalDraftReader";
import { fountainToFinalDraft } from "./finalDraftWriter";
import { IMPORT_MESSAGES } from "./importErrors";
import { importScriptFile, MAX_CONVERTED_BYTES } from "./importScriptFile";
import { extractPdfPagesHere, MAX_PDF_PAGES, textRuns } from "./pdfExtract";
import { measureGeometry } from "./pdfGeometry";
import { PDF_IMAGE_ONLY, PDF_NOT_A_SCREENPLAY, PDF_TOO_MANY_PAGES, type PdfLine } from "./pdfImportTypes";
import * as pdfConversion from "./pdfToFountain";
import {
  emptyPagesPdf, entityBombFdx, LONG_SPAN_WORDS, longSpanPdf, longAttributeFdx, longDialogueFdx, nulGlyphLetterPdf, screenplayAfterBlankPagesPdf,
  screenplayPagesPdf, speechFdx,
  unclosedNotesFountain, unclosedParagraphsDocx,
} from "./testing/hostileFiles";
import { scratchFolder } from "./testing/formatFixtures";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

// Far above a loaded machine's time: the 40 MiB file took 66 s at a load of 30 on eight cores.
const HANG_GUARD_MS = 300_000;
const MiB = 1024 * 1024;
const fileOf = (name: string, bytes: Uint8Array | string) => Object.assign(new Blob([bytes as BlobPart]), { name });
const pdfLoaders = {
  loadPdf: async () => ({
    extractPdfPages: (bytes: Uint8Array, onPage?: (n: number) => void) => extractPdfPagesHere(bytes, { onPage }),
    ...pdfConversion,
  }),
  loadWord: async () => ({ ...(await import("./docxToFountain")), formatPdfImportSummary: pdfConversion.formatPdfImportSummary }),
};
const importRefusal = (file: Blob & { name: string }) =>
  importScriptFile(file, { loaders: pdfLoaders }).then(
    () => null,
    (error: { message: string; code: string; plainText?: string }) => error,
  );

const xmllintAccepts = (xml: string) => {
  const path = join(scratchFolder("qf-xml-"), "case.xml");
  writeFileSync(path, xml);
  try {
    execFileSync("xmllint", ["--noout", "--nonet", path], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
};

describe("Final Draft files that would expand or grow without end", () => {
  it.each([
    ["nine levels of ten entities each", entityBombFdx(9)],
    ["four levels, 300,000 characters of entity text", entityBombFdx(4)],
    ["a document type without entities", `<?xml version="1.0"?><!DOCTYPE FinalDraft><FinalDraft><Content/></FinalDraft>`],
    ["an external entity", `<?xml version="1.0"?><!DOCTYPE f [<!ENTITY x SYSTEM "file:///etc/passwd">]><FinalDraft><Content>&x;</Content></FinalDraft>`],
  ])("%s: refused before parsing", async (_, xml) => {
    expect(() => finalDraftToFountain(xml)).toThrow(FDX_PARSE_FAILED);
    const refused = await importRefusal(fileOf("bomb.fdx", xml));
    expect(refused?.message).toBe(FDX_PARSE_FAILED);
  });

  it("a file whose text passes the converted limit is refused as soon as it does, before its end is read", async () => {
    await runnerCaughtUp();
    const bytes = longDialogueFdx(40 * MiB);
    // Cut off at the end: read to the end, this would be "could not parse".
    const refused = await importRefusal(fileOf("long.fdx", bytes.subarray(0, bytes.length - 20)));
    expect(refused).toMatchObject({ message: IMPORT_MESSAGES.convertedTooLarge, code: "converted_too_large" });
    expect(() => finalDraftToFountain(new TextDecoder().decode(bytes), { maxLength: MAX_CONVERTED_BYTES })).toThrow(/longer than/);
  }, HANG_GUARD_MS);

  it("17 million blanks of dialogue convert to the cue alone and are not refused as too large", async () => {
    await runnerCaughtUp();
    const file = fileOf("blank.fdx", speechFdx(`<Text>${" ".repeat(17_000_000)}</Text>`));
    expect(file.size).toBeGreaterThan(MAX_CONVERTED_BYTES);
    const result = await importScriptFile(file, { loaders: pdfLoaders });
    expect(result.content).toBe("\nTALKER\n");
  }, HANG_GUARD_MS);

  // [case, the paragraphs inside Content, whether the text made passes 1,000 characters]
  const keptCases: [string, string, boolean][] = [
    ["a speech of 5,000 blanks and line ends", `<Paragraph Type="Dialogue"><Text>${" \n".repeat(2500)}</Text></Paragraph>`, false],
    ["a speech of 5,000 empty runs", `<Paragraph Type="Dialogue">${"<Text/>".repeat(5000)}</Paragraph>`, false],
    ["a centred line of 5,000 blanks", `<Paragraph Type="Action" Alignment="Center"><Text>${" ".repeat(5000)}x</Text></Paragraph>`, false],
    ["a page break of 5,000 blanks", `<Paragraph Type="Action" StartsNewPage="Yes"><Text>${" ".repeat(5000)}</Text></Paragraph>`, false],
    ["action of 5,000 blanks", `<Paragraph Type="Action"><Text>a${" ".repeat(5000)}b</Text></Paragraph>`, true],
    ["action of 5,000 empty runs, a line end each", `<Paragraph Type="Action">${"<Text/>".repeat(5000)}</Paragraph>`, true],
    ["a speech of 5,000 letters between blanks", `<Paragraph Type="Dialogue"><Text>${"a ".repeat(5000)}</Text></Paragraph>`, true],
  ];
  it.each(keptCases)("the converted limit counts what the conversion keeps: %s", (_, paragraphs, tooLong) => {
    const xml = `<FinalDraft><Content>${paragraphs}</Content></FinalDraft>`;
    const made = finalDraftToFountain(xml);
    expect(made.length > 1000).toBe(tooLong);
    if (tooLong) expect(() => finalDraftToFountain(xml, { maxLength: 1000 })).toThrow(FdxTooLongError);
    else expect(finalDraftToFountain(xml, { maxLength: 1000 })).toBe(made);
  });

  it("an element of 200,000 attributes is read in one pass; one named twice among them is refused", () => {
    const attributes = Array.from({ length: 200_000 }, (_, i) => ` a${i}="${i}"`).join("");
    const xml = (extra: string) =>
      `<FinalDraft><Content><Paragraph Type="Action"${attributes}${extra}><Text>Many.</Text></Paragraph></Content></FinalDraft>`;
    expect(finalDraftToFountain(xml(""))).toBe("\nMany.\n");
    expect(() => finalDraftToFountain(xml(` a17="again"`))).toThrow(FDX_PARSE_FAILED);
  }, HANG_GUARD_MS);

  it("one 50 MB attribute is read in one pass", () => {
    const text = finalDraftToFountain(new TextDecoder().decode(longAttributeFdx(50 * MiB)));
    expect(text).toBe("\n***Long.***\n");
  }, HANG_GUARD_MS);
});

describe("the Final Draft reader reads XML as libxml2 does", () => {
  const wrap = (content: string) => `<?xml version="1.0"?>\n<FinalDraft><Content>${content}</Content></FinalDraft>`;
  const action = (text: string) => `<Paragraph Type="Action"><Text>${text}</Text></Paragraph>`;
  // [case, document, the action text read, or null when it is refused]
  const cases: [string, string, string | null][] = [
    ["references", wrap(action("a &amp; b &lt;c&gt; &quot;d&apos; &#65;&#x42;")), `a & b <c> "d' AB`],
    ["CDATA and nested elements count as the run's text", wrap(action("one <![CDATA[<two>]]> <b>three</b>")), "one <two> three"],
    ["comments, processing instructions, single quotes, blanks in end tags",
      wrap(`<!-- note --><?pi x?><Paragraph Type='Action'><Text >Hi.</Text ></Paragraph >`), "Hi."],
    ["CRLF line ends read as line feeds", wrap(action("a\r\nb\rc")), "a\nb\nc"],
    ["a byte order mark", `\uFEFF${wrap(action("Hi."))}`, "Hi."],
    ["an unclosed element", `<FinalDraft><Content>${action("Hi.")}`, null],
    ["a mismatched end tag", wrap(`<Paragraph Type="Action"><Text>Hi.</Txet></Paragraph>`), null],
    ["an unknown entity", wrap(action("a&nbsp;b")), null],
    ["a bare ampersand", wrap(action("a & b")), null],
    ["a reference to NUL", wrap(action("a&#0;b")), null],
    ["a control character", wrap(action("a\u0001b")), null],
    ["an attribute named twice", wrap(`<Paragraph Type="Action" Type="Action"><Text>Hi.</Text></Paragraph>`), null],
    ["an unquoted attribute", wrap(`<Paragraph Type=Action><Text>Hi.</Text></Paragraph>`), null],
    ["a < in an attribute", wrap(`<Paragraph Type="A<"><Text>Hi.</Text></Paragraph>`), null],
    ["attributes without a blank between", wrap(`<Paragraph Type="Action"Number="1"><Text>Hi.</Text></Paragraph>`), null],
    ["text after the root", `${wrap(action("Hi."))}trailing`, null],
    ["a second root", `${wrap(action("Hi."))}<FinalDraft/>`, null],
    ["an XML declaration after the start", ` ${wrap(action("Hi."))}`, null],
  ];
  it.each(cases)("%s", (_, xml, expected) => {
    expect(xmllintAccepts(xml)).toBe(expected !== null);
    if (expected === null) expect(() => finalDraftToFountain(xml)).toThrow(FDX_PARSE_FAILED);
    else expect(finalDraftToFountain(xml)).toBe(`\n${expected}\n`);
  });
});

describe("Word files with tags that never close", () => {
  // The patterns the scan replaced, kept here as its reference on small documents.
  const PARAGRAPH = /<w:p(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:p>)/g;
  const RUN = /<w:r(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:r>)/g;
  const RUN_TEXT = /<w:t(?=[\s>/])[^>]*?(?:\/>|>([\s\S]*?)<\/w:t>)|<w:tab(?=[\s>/])[^>]*>|<w:br(?=[\s>/])([^>]*)>|<w:cr(?=[\s>/])[^>]*>/g;
  const byPatterns = (xml: string) =>
    [...xml.matchAll(PARAGRAPH)].map((p) =>
      [...(p[1] ?? "").matchAll(RUN)]
        .flatMap((r) => [...(r[1] ?? "").matchAll(RUN_TEXT)].map((t) => (t[0].startsWith("<w:tab") ? "\t" : t[0].startsWith("<w:t") ? t[1] ?? "" : "\n")))
        .join(""),
    );

  it.each([
    "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>b</w:t><w:tab/><w:t>c</w:t></w:r></w:p>",
    "<w:p><w:r><w:t>a</w:t></w:r><w:p><w:r><w:t>b</w:t></w:r></w:p><w:p><w:r><w:t>c</w:t></w:r>",
    "<w:p><w:r><w:t>open<w:t>x</w:t><w:r><w:t>y</w:t></w:r><w:br/><w:cr/></w:r></w:p>",
    "<w:pPr/><w:p ><w:r><w:t xml:space=\"preserve\"> a </w:t><w:tab</w:r></w:p><w:p",
    "<w:p><w:r><w:t/><w:tabs/><w:t>a</w:t></w:r></w:p>",
  ])("finds what the patterns found in %s", (xml) => {
    expect(parseDocumentXml(xml).map((p) => p.text)).toEqual(byPatterns(xml));
  });

  it.each([
    ["500,000 unclosed paragraphs", `<w:body>${"<w:p><w:r><w:t>Hi</w:t></w:r>".repeat(500_000)}</w:body>`, 0],
    ["a paragraph of 100,000 unclosed runs", `<w:p>${"<w:r><w:t>Hi</w:t>".repeat(100_000)}</w:p>`, 1],
    ["a run of 100,000 unclosed texts", `<w:p><w:r>${"<w:t>Hi".repeat(100_000)}</w:r></w:p>`, 1],
    ["200,000 tags never ended by >", `<w:p><w:r>${"<w:t <w:br".repeat(200_000)}`, 0],
  ])("%s: read in one pass", (_, xml, paragraphs) => {
    expect(parseDocumentXml(xml)).toHaveLength(paragraphs);
  }, HANG_GUARD_MS);

  it("a .docx of unclosed paragraphs ends in the empty-document notice", async () => {
    const refused = await importRefusal(fileOf("unclosed.docx", unclosedParagraphsDocx(160_000)));
    expect(refused?.message).toBe("That Word document has no text in it.");
  }, HANG_GUARD_MS);
});

describe("input-sized lists are never spread into arguments", () => {
  it("measures the columns of 1,000,000 lines", () => {
    const lines: PdfLine[] = Array.from({ length: 1_000_000 }, (_, i) => ({
      page: 1 + Math.floor(i / 50), y: 700 - (i % 50) * 12, x: i % 3 === 0 ? 108 : 180, right: 300 + (i % 7), text: "Words.",
      gapAbove: 12, isArtifact: false, segments: [],
    }));
    const pages = Array.from({ length: 20_000 }, (_, i) => ({ number: i + 1, width: 612, height: 792, runs: [] }));
    expect(measureGeometry(lines, pages, 108)).toMatchObject({ leftMargin: 108, dialogueIndent: 180, rightEdge: 540 });
  }, HANG_GUARD_MS);
});

describe("our own PDF with a huge span", () => {
  it("one ActualText of 3 MB comes back as its text", async () => {
    const { pages } = await extractPdfPagesHere(await longSpanPdf(readScreenplayFonts()));
    expect(pages[0]!.own).toBe(true);
    const { fountain } = pdfConversion.pdfPagesToFountain(pages);
    const action = fountain.split("\n\n")[1]!;
    // Checked as booleans: a failure would otherwise print megabytes. (The line's direction is a guess
    // here: the span stands for letters shown in the order of a right-to-left line.)
    expect(action.includes("She waits")).toBe(true);
    expect(action.split("ب").length - 1).toBe(2 * LONG_SPAN_WORDS);
  }, HANG_GUARD_MS);
});

describe("PDFs of many pages, and glyphs without text", () => {
  it.each([
    ["1,000 empty pages", 1000],
    ["10,000 empty pages", 10_000],
  ])("%s: the image-only verdict once every page up to the limit is read", async (_, count) => {
    let read = 0;
    await expect(extractPdfPagesHere(emptyPagesPdf(count), { onPage: (n) => (read = n) })).rejects.toMatchObject({
      message: PDF_IMAGE_ONLY, code: "image_only",
    });
    expect(read).toBe(MAX_PDF_PAGES);
  }, HANG_GUARD_MS);

  it.each([19, 20, 25, 999])("%i pages without text before a typed script: imported, the blank pages skipped", async (blank) => {
    const result = await importScriptFile(fileOf("covered.pdf", screenplayAfterBlankPagesPdf(blank, 1)), { loaders: pdfLoaders });
    expect(result.notice).toBe(
      `Imported ${blank + 1} pages: 1 scene, 1 character cue, 1 line of dialogue. ${blank} pages had no selectable text and were skipped.`,
    );
    expect(result.content).toContain("INT. ROOM 1 - DAY");
  }, HANG_GUARD_MS);

  it("more pages than the limit are refused; as many as the limit are read", async () => {
    const refused = await importRefusal(fileOf("long.pdf", screenplayPagesPdf(1001)));
    expect(refused).toMatchObject({ message: PDF_TOO_MANY_PAGES, code: "too_many_pages" });
    const result = await importScriptFile(fileOf("long.pdf", screenplayPagesPdf(1000)), { loaders: pdfLoaders });
    expect(result.notice).toMatch(/^Imported 1000 pages: 1000 scenes, 1000 character cues, 1000 lines of dialogue\./);
  }, HANG_GUARD_MS);

  it("drops NUL and other control characters from the text, and a run of nothing else", () => {
    const item = (str: string) => ({ str, transform: [1, 0, 0, 1, 72, 700], width: 10 });
    expect(textRuns([item("a\u0000b\u0007c\u009f\td"), item("\u0000\u0000"), item("\u0001 ")]).map((r) => r.text)).toEqual(["abc\td"]);
  });

  it("a letter with glyphs that map to no text offers its plain text without NUL", async () => {
    const refused = await importRefusal(fileOf("letter.pdf", nulGlyphLetterPdf()));
    expect(refused?.message).toBe(PDF_NOT_A_SCREENPLAY);
    expect(refused?.plainText).toBe("Dear Sam,\n\nThank you for the letter.\n\nYours, Ann\n");
  });
});

describe("Final Draft export of notes that never close", () => {
  it("1.6 MB of unclosed notes are written in one pass and kept as text", () => {
    const { xml } = fountainToFinalDraft(unclosedNotesFountain(400_000));
    // Checked as a boolean: a failure would otherwise print megabytes.
    expect(xml.includes(`<Text>He waits. ${"[[a ".repeat(400_000)}</Text>`)).toBe(true);
  }, HANG_GUARD_MS);
});
