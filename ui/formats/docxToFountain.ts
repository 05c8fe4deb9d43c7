// Word documents converted into Fountain through the same reading as a printed screenplay PDF.
import { DocxImportError, DocxTooLongError, type DocxParagraph } from "./docxImportTypes";
import { readDocumentXml } from "./docxZip";
import { documentParagraphs } from "./docxXml";
import { convertedLengthAtLeast, textLengthAtLeast } from "./docxConvertedSize";
import { layoutSyntheticPages, normaliseParagraph, placeParagraphs, SYNTHETIC, type NormalisedParagraph } from "./docxLayout";
import { PdfImportError, type PdfImportSummary } from "./pdfImportTypes";
import { pdfPagesToFountain } from "./pdfToFountain";
import { holdsScreenplayLine, mayReadAsScreenplay } from "./docxScreenplayShape";

export interface DocxConversion {
  fountain: string;
  summary: PdfImportSummary | null;
  mode: "layout" | "plain";
}

export interface DocxConversionOptions {
  /**
   * The longest converted text that is of any use: a document whose lines alone convert into more
   * throws DocxTooLongError before its pages are laid out.
   */
  maxLength?: number;
}

// Lines are joined a few thousand at a time, so that the many small strings of a long document are let
// go as it is read instead of all being held until the end.
const LINES_PER_CHUNK = 4096;

/** Paragraphs' lines joined into plain text as they come; a run of empty paragraphs between text is one empty line. */
class PlainTextBuilder {
  private readonly chunks: string[] = [];
  private out: string[] = [];
  private any = false;
  private gap = false;

  add(p: NormalisedParagraph): void {
    if (p.lines.length === 0) {
      this.gap = this.any;
      return;
    }
    if (this.gap) this.push("");
    this.gap = false;
    for (const line of p.lines) this.push(line);
    this.any = true;
  }

  text(): string {
    if (this.out.length > 0) this.chunks.push(this.out.join("\n"));
    return `${this.chunks.join("\n")}\n`;
  }

  private push(line: string): void {
    this.out.push(line);
    if (this.out.length === LINES_PER_CHUNK) {
      this.chunks.push(this.out.join("\n"));
      this.out = [];
    }
  }
}

function plainText(paragraphs: Iterable<NormalisedParagraph>): string {
  const builder = new PlainTextBuilder();
  for (const p of paragraphs) builder.add(p);
  return builder.text();
}

/** Every paragraph's lines as written; a run of empty paragraphs between text is one empty line. */
export function docxParagraphsToPlainText(paragraphs: readonly DocxParagraph[]): string {
  return plainText(paragraphs.map(normaliseParagraph));
}

function normalisedToFountain(normalised: NormalisedParagraph[], { maxLength }: DocxConversionOptions): DocxConversion {
  if (normalised.every((p) => p.lines.length === 0)) throw new DocxImportError("empty_document");
  const placements = placeParagraphs(normalised);
  if (maxLength !== undefined) {
    const atLeast = convertedLengthAtLeast(normalised, placements);
    if (atLeast > maxLength) throw new DocxTooLongError(atLeast);
  }
  if (!mayReadAsScreenplay(normalised, placements)) return { fountain: plainText(normalised), summary: null, mode: "plain" };
  const pages = layoutSyntheticPages(normalised, placements);
  try {
    const { fountain, summary } = pdfPagesToFountain(pages, { lineHeight: SYNTHETIC.lineHeight });
    return { fountain, summary, mode: "layout" };
  } catch (error) {
    if (error instanceof PdfImportError && error.code === "no_screenplay_structure") {
      return { fountain: plainText(normalised), summary: null, mode: "plain" };
    }
    throw error;
  }
}

export function docxParagraphsToFountain(paragraphs: readonly DocxParagraph[], options: DocxConversionOptions = {}): DocxConversion {
  return normalisedToFountain(paragraphs.map(normaliseParagraph), options);
}

function* normalisedParagraphs(xml: string): Generator<NormalisedParagraph> {
  for (const p of documentParagraphs(xml)) yield normaliseParagraph(p);
}

export function docxToFountain(bytes: Uint8Array, options: DocxConversionOptions = {}): DocxConversion {
  // The file's bytes are not held beside its text while it converts.
  return xmlToFountain(readDocumentXml(bytes), options);
}

function xmlToFountain(xml: string, options: DocxConversionOptions): DocxConversion {
  // A document with no line that could be a scene heading or a cue (only "(MORE)" lines, no letters)
  // comes back as its plain text: read that straight from the paragraphs, without holding or laying
  // them out, unless it is too long (then the size bound and the layout decide, as for any document).
  // Read first, it ends at the first line of a screenplay, and reads a plain document only once.
  const verdict = { found: false, kept: false, over: false };
  const maxLength = options.maxLength ?? Number.POSITIVE_INFINITY;
  // One loop rather than a generator for each step: each step of a chain of generators makes a result
  // record for every one of a long document's millions of paragraphs.
  const builder = new PlainTextBuilder();
  let length = 0;
  for (const paragraph of documentParagraphs(xml)) {
    const p = normaliseParagraph(paragraph);
    for (const line of p.lines) length += line.length + 1;
    if (length > maxLength) {
      verdict.over = true;
      break;
    }
    if (holdsScreenplayLine(p, verdict)) break;
    builder.add(p);
  }
  const plain = builder.text();
  if (!verdict.found && !verdict.over && verdict.kept && plain.length <= maxLength) {
    return { fountain: plain, summary: null, mode: "plain" };
  }
  // A reading that keeps nothing: a file too large to open again ends here, before its paragraphs are
  // held (a file near the import limit holds several times its size once they are). Its bound is never
  // above the plain text's length, so a document given back as plain text above would pass it too.
  if (options.maxLength !== undefined) {
    const atLeast = textLengthAtLeast(normalisedParagraphs(xml), options.maxLength);
    if (atLeast > options.maxLength) throw new DocxTooLongError(atLeast);
  }
  return normalisedToFountain(Array.from(normalisedParagraphs(xml)), options);
}
