// Hostile import files, made at test time from a few parameters: entity bombs, files just inside the
// size limit, unclosed tags, PDFs of many pages. Used by the page tests, the end-to-end suite (through
// e2e/lib/hostile-files.ts) and the benchmark.
import { unzlibSync, zipSync } from "fflate";
import { PDFArray, PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { buildScreenplayPdf } from "../../layout/buildScreenplayPdf";
import type { ScreenplayFonts } from "../../layout/screenplayFonts";

const encoder = new TextEncoder();
const MiB = 1024 * 1024;

/** Nested internal entities, each level ten of the one below ("billion laughs"). */
export function entityBombFdx(levels: number): string {
  const entities = [`<!ENTITY l0 "lol">`];
  for (let i = 1; i <= levels; i++) entities.push(`<!ENTITY l${i} "${`&l${i - 1};`.repeat(10)}">`);
  return `<?xml version="1.0"?>\n<!DOCTYPE FinalDraft [\n${entities.join("\n")}\n]>\n` +
    `<FinalDraft><Content><Paragraph Type="Action"><Text>&l${levels};</Text></Paragraph></Content></FinalDraft>\n`;
}

const FDX_HEAD = `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<FinalDraft DocumentType="Script" Template="No" Version="5">\n  <Content>\n`;
const FDX_TAIL = "  </Content>\n</FinalDraft>\n";

/** About `bytes` of one-line Dialogue paragraphs under one cue. */
export function longDialogueFdx(bytes: number): Uint8Array {
  const line = `    <Paragraph Type="Dialogue"><Text>Every word of this line is one more line of talk.</Text></Paragraph>\n`;
  const head = `${FDX_HEAD}    <Paragraph Type="Character"><Text>TALKER</Text></Paragraph>\n`;
  const count = Math.max(1, Math.floor((bytes - head.length - FDX_TAIL.length) / line.length));
  return encoder.encode(head + line.repeat(count) + FDX_TAIL);
}

/** A cue whose only speech is `body` (the XML inside the Dialogue paragraph). */
export const speechFdx = (body: string) =>
  `${FDX_HEAD}    <Paragraph Type="Character"><Text>TALKER</Text></Paragraph>\n    <Paragraph Type="Dialogue">${body}</Paragraph>\n${FDX_TAIL}`;

/** One paragraph whose Style attribute is about `bytes` long. */
export function longAttributeFdx(bytes: number): Uint8Array {
  const style = "Bold+".repeat(Math.floor(bytes / 5));
  return encoder.encode(`${FDX_HEAD}    <Paragraph Type="Action"><Text Style="${style}Italic">Long.</Text></Paragraph>\n${FDX_TAIL}`);
}

/** A .docx whose main part is the given XML, stored uncompressed (so its size is the file's size). */
export function docxOf(documentXml: string, level: 0 | 6 = 6): Uint8Array {
  return zipSync(
    {
      "[Content_Types].xml": encoder.encode(`<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>`),
      "word/document.xml": [encoder.encode(documentXml), { level }],
    },
    { level },
  );
}

const DOCX_HEAD = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>`;
const DOCX_TAIL = "</w:body></w:document>";

/** `count` paragraph tags that are never closed, each with a short run. */
export function unclosedParagraphsDocx(count: number): Uint8Array {
  return docxOf(DOCX_HEAD + "<w:p><w:r><w:t>Hi</w:t></w:r>".repeat(count) + DOCX_TAIL);
}

const docxParagraph = (text: string, indentTwips = 0) =>
  `<w:p>${indentTwips ? `<w:pPr><w:ind w:left="${indentTwips}"/></w:pPr>` : ""}<w:r><w:t>${text}</w:t></w:r></w:p>`;

/** A valid Word document of about `bytes` (stored, so the file is that large): the paragraphs over and over. */
function repeatedParagraphsDocx(bytes: number, texts: readonly string[]): Uint8Array {
  const block = texts.map((text) => docxParagraph(text)).join("");
  const count = Math.max(1, Math.floor((bytes - DOCX_HEAD.length - DOCX_TAIL.length - 400) / block.length));
  return docxOf(DOCX_HEAD + block.repeat(count) + DOCX_TAIL, 0);
}

const SCENE = [
  "INT. LONG HALL - NIGHT", "Footsteps echo down the hall and fade.", "MARGARET", "Who keeps leaving these lights on?",
  "HENRY", "Not me, I only just got here.",
];

/** A valid Word screenplay of about `bytes`: scenes of cues and speeches. */
export const largeScreenplayDocx = (bytes: number) => repeatedParagraphsDocx(bytes, SCENE);

/** The same scenes all in capitals: no word of them tells text from a margin mark before the layout. */
export const largeCapitalsDocx = (bytes: number) => repeatedParagraphsDocx(bytes, SCENE.map((text) => text.toUpperCase()));

/** Nothing but "(MORE)" lines, which a screenplay's reading drops; it comes in as plain text. */
export const largeMoreLinesDocx = (bytes: number) => repeatedParagraphsDocx(bytes, ["(MORE)"]);

/**
 * A PDF from page content streams (null: a page with no content), with Helvetica as F1 and, as F2, a
 * font whose codes are glyph numbers with no text mapping (Identity-H, no ToUnicode).
 */
function pdfOf(pages: readonly (string | null)[]): Uint8Array {
  const objects: string[] = [];
  const add = (body: string) => objects.push(body);
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add(""); // the page tree, filled in below
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const descendant = add(
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Unmapped /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>",
  );
  const unmapped = add(`<< /Type /Font /Subtype /Type0 /BaseFont /Unmapped /Encoding /Identity-H /DescendantFonts [${descendant} 0 R] >>`);
  const kids: number[] = [];
  for (const content of pages) {
    let contents = "";
    if (content !== null) {
      const stream = add(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
      contents = ` /Contents ${stream} 0 R /Resources << /Font << /F1 ${font} 0 R /F2 ${unmapped} 0 R >> >>`;
    }
    kids.push(add(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]${contents} >>`));
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`;
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  // Latin-1: every character is one byte, as the offsets counted.
  return Uint8Array.from(out, (c) => c.charCodeAt(0));
}

/** `count` pages without any text. */
export const emptyPagesPdf = (count: number) => pdfOf(Array.from({ length: count }, () => null));

const textLine = (x: number, y: number, text: string) => `BT /F1 12 Tf ${x} ${y} Td (${text}) Tj ET`;

/** `count` screenplay pages: a heading, a cue and a speech each. */
export const screenplayPagesPdf = (count: number) => pdfOf(screenplayPageContents(count));

function screenplayPageContents(count: number): string[] {
  return Array.from({ length: count }, (_, i) =>
    [
      textLine(108, 700, `INT. ROOM ${i + 1} - DAY`),
      textLine(108, 676, "Someone waits by the door."),
      textLine(266, 652, "ANNA"),
      textLine(180, 640, "Is anyone there?"),
    ].join("\n"),
  );
}

/** `blank` pages without text (a cover, empty pages), then `count` screenplay pages. */
export function screenplayAfterBlankPagesPdf(blank: number, count: number): Uint8Array {
  return pdfOf([...Array.from({ length: blank }, () => null), ...screenplayPageContents(count)]);
}

/** A one-page letter with lines of glyphs that have no text mapping (PDF.js reads them as U+0000). */
export function nulGlyphLetterPdf(): Uint8Array {
  const lines = ["Dear Sam,", "Thank you for the letter.", "Yours, Ann"].map((text, i) => textLine(72, 700 - i * 28, text));
  const unmapped = [0, 1].map((i) => `BT /F2 12 Tf 72 ${686 - i * 28} Td <${"0000".repeat(12)}> Tj ET`);
  return pdfOf([[...lines, ...unmapped].join("\n")]);
}

/**
 * A scene whose action line ends in `count` inline notes that never close. The line opens with words: a
 * line that opens with an unclosed note is a note for the editor, and so prints nowhere.
 */
export const unclosedNotesFountain = (count: number) => `INT. A - DAY\n\nHe waits. ${"[[a ".repeat(count)}\n`;

export const HOSTILE_SIZES = { nearLimit: 60 * MiB, fdx: 50 * MiB } as const;

/** Our own PDF of a short scene, with a span of `text` as its ActualText drawn right after its action. */
async function ownPdfWithActualText(text: string, fonts: ScreenplayFonts): Promise<Uint8Array> {
  const pdf = await buildScreenplayPdf("INT. HALL - DAY\n\nShe waits.\n", "Long span", fonts);
  const doc = await PDFDocument.load(pdf.bytes, { updateMetadata: false });
  const page = doc.getPage(0);
  const contents = page.node.Contents()!;
  const streams = (contents instanceof PDFArray ? contents.asArray().map((ref) => doc.context.lookup(ref)) : [contents]) as PDFRawStream[];
  let hex = "FEFF";
  for (let i = 0; i < text.length; i++) hex += text.charCodeAt(i).toString(16).padStart(4, "0");
  // The action "She waits." starts at 108 on the baseline 684; the span goes on after a blank cell.
  const content =
    streams.map((stream) => new TextDecoder("latin1").decode(unzlibSync(stream.contents))).join("\n") +
    `\nBT /F0 12 Tf 187.2 684 Td /Span <</ActualText <${hex}>>> BDC <0004> Tj EMC ET\n`;
  page.node.set(PDFName.of("Contents"), doc.context.register(doc.context.flateStream(Uint8Array.from(content, (c) => c.charCodeAt(0)))));
  return doc.save({ useObjectStreams: false });
}

/** Two Arabic words a time in the long span: 110,000 times is an ActualText of about 3 MB. */
export const LONG_SPAN_WORDS = 110_000;

/** Our own PDF whose action goes on in one span of about 3 MB of Arabic words. */
export const longSpanPdf = (fonts: ScreenplayFonts) => ownPdfWithActualText("مرحبا بالعالم ".repeat(LONG_SPAN_WORDS).trim(), fonts);
