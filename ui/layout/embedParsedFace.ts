import { zlibSync } from "fflate";
import { CustomFontSubsetEmbedder, PDFFont, type PDFContext, type PDFDocument, type PDFRef } from "pdf-lib";
import { exportMemory } from "./exportMemory";
import { trueTypeSubset } from "./trueTypeSubset";
import { tablesOf } from "./faceTables";

interface SubsetEmbedder {
  subset: { glyphs: number[]; includeGlyph(id: number): number };
  isCFF(): boolean;
  serializeFont(): Promise<Uint8Array>;
  embedFontStream(context: PDFContext): Promise<PDFRef>;
}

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
    // The last subset file of the face, kept for the run of the program: exporting a script again takes
    // the same glyphs in the same order, and the file (made and compressed glyph by glyph, the larger
    // part of embedding a face) is then ready; other glyphs make it anew.
    const keptSubsets = exportMemory.subsets;
    let kept = keptSubsets.get(face);
    if (kept?.glyphs !== glyphs) {
      // A TrueType face's subset is made from its bytes; another (outlines in CFF) by the font library.
      const { subset } = embedder;
      const tables = tablesOf(face);
      const file = (tables && trueTypeSubset(bytes, tables, subset.glyphs, (id) => subset.includeGlyph(id))) ?? (await embedder.serializeFont());
      kept = { glyphs, compressed: zlibSync(file) };
      keptSubsets.set(face, kept);
    }
    const stream = context.stream(kept.compressed, { Subtype: embedder.isCFF() ? "CIDFontType0C" : undefined, Filter: "FlateDecode" });
    return context.register(stream);
  };
  const font = PDFFont.of(doc.context.nextRef(), doc, embedder);
  (doc as unknown as { fonts: PDFFont[] }).fonts.push(font);
  return font;
}
