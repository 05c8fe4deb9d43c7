import { zlibSync } from "fflate";
import { PDFDocument, PDFHexString, PDFName, type PDFFont } from "pdf-lib";
import { PAGE_GEOMETRY, textWidth } from "./geometry";
import { HIGHLIGHT_COLOURS, itemColourIndex } from "./highlightColours";
import { GlyphCoverage } from "./printableText";
import { fontkit, mapsCharactersOneByOne, type ScreenplayFonts } from "./screenplayFonts";
import type { LayoutPage, LayoutStyle, ScreenplayLayout } from "./types";

export interface DrawPdfOptions {
  fonts: ScreenplayFonts;
  title?: string;
  author?: string | null;
  highlightParts?: readonly string[];
  highlightSubject?: string | null;
}

export interface DrawnPdf {
  bytes: Uint8Array;
  /** Characters the font could not draw, in order of first appearance. */
  unprintable: string[];
}

const FACE_ORDER: LayoutStyle[] = ["regular", "bold", "italic", "boldItalic"];
const BAND_DROP = 3;

function subsetTag(): string {
  let tag = "";
  for (let i = 0; i < 6; i++) tag += String.fromCharCode(65 + Math.floor(Math.random() * 26));
  return tag;
}

/**
 * How a face encodes text for the page: the PDF library's encoding (which also puts the glyphs into the
 * subset), remembered per character for a face that maps characters one by one.
 */
function textEncoder(font: PDFFont, oneByOne: boolean): (text: string) => string {
  if (!oneByOne) return (text) => font.encodeText(text).toString();
  const codes = new Map<string, string>();
  return (text) => {
    let hex = "";
    for (const ch of text) {
      let code = codes.get(ch);
      if (code === undefined) codes.set(ch, (code = (font.encodeText(ch) as PDFHexString).asString()));
      hex += code;
    }
    return `<${hex}>`;
  };
}

/** A number as PDF content writes it: no exponent, at most three decimals, no trailing zeros. */
function num(value: number): string {
  const fixed = value.toFixed(3);
  return fixed.includes(".") ? fixed.replace(/\.?0+$/, "") : fixed;
}

/** A face of the page: its resource name and how it encodes text (as a PDF hex string, glyphs kept). */
export interface PageFace {
  name: string;
  encode(text: string): string;
}

/**
 * The content of one page: the highlight bands first (so that no band covers a letter), then every
 * item's text in black, each on its baseline. Written as content operators directly: a long script has
 * thousands of runs, and drawing them one call at a time costs more than the rest of the export.
 */
export function pageContent(
  page: LayoutPage,
  texts: readonly string[],
  faceOf: (style: LayoutStyle) => PageFace,
  highlighted: readonly string[],
): string {
  const { fontSize, lineHeight } = PAGE_GEOMETRY;
  const out: string[] = [];
  if (highlighted.length > 0) {
    page.items.forEach((item, i) => {
      const colour = itemColourIndex(item.parts, highlighted);
      if (colour === null || texts[i] === "") return;
      const [r, g, b] = HIGHLIGHT_COLOURS[colour].rgb;
      out.push(`${num(r)} ${num(g)} ${num(b)} rg ${num(item.x)} ${num(item.y - BAND_DROP)} ${num(textWidth(texts[i]))} ${num(lineHeight)} re f`);
    });
  }
  let face: PageFace | null = null;
  page.items.forEach((item, i) => {
    if (texts[i] === "") return;
    if (face === null) out.push("0 0 0 rg", "BT");
    const wanted = faceOf(item.style);
    if (wanted !== face) out.push(`/${wanted.name} ${num(fontSize)} Tf`);
    face = wanted;
    out.push(`1 0 0 1 ${num(item.x)} ${num(item.y)} Tm ${wanted.encode(texts[i])} Tj`);
  });
  if (face !== null) out.push("ET");
  return out.join("\n");
}

/** Draws the layout's pages with the embedded (subset) screenplay font and returns the PDF's bytes. */
export async function drawScreenplayPdf(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<Uint8Array> {
  return (await drawScreenplayPdfReporting(layout, options)).bytes;
}

/** As `drawScreenplayPdf`, and also tells which characters the font lacked. */
export async function drawScreenplayPdfReporting(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<DrawnPdf> {
  const { pageWidth, pageHeight } = PAGE_GEOMETRY;
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const coverage = new GlyphCoverage(options.fonts);
  const faces = {} as Record<LayoutStyle, { font: PDFFont; encode: (text: string) => string }>;
  for (const style of FACE_ORDER) {
    // A subset font is named with a six-letter tag and "+", so that readers know it is a subset.
    const customName = `${subsetTag()}+${coverage.postscriptName(style)}`;
    const font = await doc.embedFont(options.fonts[style], { subset: true, customName });
    faces[style] = { font, encode: textEncoder(font, mapsCharactersOneByOne(options.fonts[style])) };
  }

  const highlighted = options.highlightParts ?? [];
  if (options.title) doc.setTitle(options.title);
  if (options.author) doc.setAuthor(options.author);
  if (highlighted.length > 0 && options.highlightSubject) doc.setSubject(options.highlightSubject);
  doc.setCreator("QuillFrame Writer");
  doc.setProducer("QuillFrame");
  doc.setCreationDate(new Date());

  const pages = layout.pages.length > 0 ? layout.pages : [{ kind: "body" as const, number: 1, items: [] }];
  for (const layoutPage of pages) {
    const page = doc.addPage([pageWidth, pageHeight]);
    const texts = layoutPage.items.map((item) => coverage.printable(item.text, item.style));
    const onPage = new Map<LayoutStyle, PageFace>();
    const faceOf = (style: LayoutStyle): PageFace => {
      let face = onPage.get(style);
      if (!face) {
        const { font, encode } = faces[style];
        const key: PDFName = page.node.newFontDictionary(font.name, font.ref);
        face = { name: key.asString().slice(1), encode };
        onPage.set(style, face);
      }
      return face;
    };
    const content = pageContent(layoutPage, texts, faceOf, highlighted);
    if (content === "") continue;
    // Compressed here with a faster deflate than the PDF library's own.
    const stream = doc.context.stream(zlibSync(new TextEncoder().encode(content), { level: 6 }), { Filter: PDFName.of("FlateDecode") });
    page.node.addContentStream(doc.context.register(stream));
  }
  return { bytes: await doc.save(), unprintable: [...coverage.missing] };
}
