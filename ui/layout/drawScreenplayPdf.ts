import { PDFDocument, rgb, type PDFFont } from "pdf-lib";
import { PAGE_GEOMETRY, textWidth } from "./geometry";
import { HIGHLIGHT_COLOURS, itemColourIndex } from "./highlightColours";
import { GlyphCoverage } from "./printableText";
import { fontkit, type ScreenplayFonts } from "./screenplayFonts";
import type { LayoutStyle, ScreenplayLayout } from "./types";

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

/** Draws the layout's pages with the embedded (subset) screenplay font and returns the PDF's bytes. */
export async function drawScreenplayPdf(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<Uint8Array> {
  return (await drawScreenplayPdfReporting(layout, options)).bytes;
}

/** As `drawScreenplayPdf`, and also tells which characters the font lacked. */
export async function drawScreenplayPdfReporting(layout: ScreenplayLayout, options: DrawPdfOptions): Promise<DrawnPdf> {
  const { pageWidth, pageHeight, fontSize, lineHeight } = PAGE_GEOMETRY;
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const coverage = new GlyphCoverage(options.fonts);
  const faces = {} as Record<LayoutStyle, PDFFont>;
  for (const style of FACE_ORDER) {
    // A subset font is named with a six-letter tag and "+", so that readers know it is a subset.
    const customName = `${subsetTag()}+${coverage.postscriptName(style)}`;
    faces[style] = await doc.embedFont(options.fonts[style], { subset: true, customName });
  }

  const highlighted = options.highlightParts ?? [];
  if (options.title) doc.setTitle(options.title);
  if (options.author) doc.setAuthor(options.author);
  if (highlighted.length > 0 && options.highlightSubject) doc.setSubject(options.highlightSubject);
  doc.setCreator("QuillFrame Writer");
  doc.setProducer("QuillFrame");
  doc.setCreationDate(new Date());

  const pages = layout.pages.length > 0 ? layout.pages : [{ kind: "body" as const, number: 1, items: [] }];
  const black = rgb(0, 0, 0);
  for (const layoutPage of pages) {
    const page = doc.addPage([pageWidth, pageHeight]);
    const texts = layoutPage.items.map((item) => coverage.printable(item.text, item.style));
    // Bands first, so that no band covers a letter of the page.
    if (highlighted.length > 0) {
      layoutPage.items.forEach((item, i) => {
        const colour = itemColourIndex(item.parts, highlighted);
        if (colour === null || texts[i] === "") return;
        const [r, g, b] = HIGHLIGHT_COLOURS[colour].rgb;
        page.drawRectangle({ x: item.x, y: item.y - BAND_DROP, width: textWidth(texts[i]), height: lineHeight, color: rgb(r, g, b) });
      });
    }
    layoutPage.items.forEach((item, i) => {
      if (texts[i] !== "") page.drawText(texts[i], { x: item.x, y: item.y, size: fontSize, font: faces[item.style], color: black });
    });
  }
  return { bytes: await doc.save(), unprintable: [...coverage.missing] };
}
