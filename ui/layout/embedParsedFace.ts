import { zlibSync } from "fflate";
import { CustomFontSubsetEmbedder, PDFFont, type PDFContext, type PDFDocument, type PDFRef } from "pdf-lib";

interface SubsetEmbedder {
  subset: { glyphs: number[] };
  isCFF(): boolean;
  serializeFont(): Promise<Uint8Array>;
  embedFontStream(context: PDFContext): Promise<PDFRef>;
}

/** A face's font file as last embedded: the glyphs its subset was made of, and the file, compressed. */
interface KeptSubset {
  glyphs: string;
  compressed: Uint8Array;
}

// The last subset file of each face, by the face kept for the run of the program. Exporting a script
// again takes the same glyphs in the same order, and the subset's file (made and compressed glyph by
// glyph, the larger part of embedding a face) is then ready; other glyphs make it anew.
const keptSubsets = new WeakMap<object, KeptSubset>();

/**
 * Embeds a face already parsed, as a subset. The PDF library parses the font file anew for every
 * document it embeds it in, and with it every glyph the document takes; a face kept for the run of the
 * program (a fallback face) has its glyphs parsed once, whichever export takes them. Done as the library
 * embeds a font file itself: a subset embedder over the face, under a new reference of the document.
 */
export function embedParsedFace(doc: PDFDocument, face: object, bytes: Uint8Array, customName: string): PDFFont {
  type Embedder = Parameters<typeof PDFFont.of>[2];
  const Subset = CustomFontSubsetEmbedder as unknown as new (font: object, data: Uint8Array, name?: string) => Embedder & SubsetEmbedder;
  const embedder = new Subset(face, bytes, customName);
  embedder.embedFontStream = async (context) => {
    // The glyphs as the document took them; making the file adds the parts of composite glyphs after them.
    const glyphs = embedder.subset.glyphs.join(",");
    let kept = keptSubsets.get(face);
    if (kept?.glyphs !== glyphs) {
      kept = { glyphs, compressed: zlibSync(await embedder.serializeFont()) };
      keptSubsets.set(face, kept);
    }
    const stream = context.stream(kept.compressed, { Subtype: embedder.isCFF() ? "CIDFontType0C" : undefined, Filter: "FlateDecode" });
    return context.register(stream);
  };
  const font = PDFFont.of(doc.context.nextRef(), doc, embedder);
  (doc as unknown as { fonts: PDFFont[] }).fonts.push(font);
  return font;
}
