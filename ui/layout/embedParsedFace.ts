import { CustomFontSubsetEmbedder, PDFFont, type PDFDocument } from "pdf-lib";

/**
 * Embeds a face already parsed, as a subset. The PDF library parses the font file anew for every
 * document it embeds it in, and with it every glyph the document takes; a face kept for the run of the
 * program (a fallback face) has its glyphs parsed once, whichever export takes them. Done as the library
 * embeds a font file itself: a subset embedder over the face, under a new reference of the document.
 */
export function embedParsedFace(doc: PDFDocument, face: object, bytes: Uint8Array, customName: string): PDFFont {
  type Embedder = Parameters<typeof PDFFont.of>[2];
  const Subset = CustomFontSubsetEmbedder as unknown as new (font: object, data: Uint8Array, name?: string) => Embedder;
  const font = PDFFont.of(doc.context.nextRef(), doc, new Subset(face, bytes, customName));
  (doc as unknown as { fonts: PDFFont[] }).fonts.push(font);
  return font;
}
