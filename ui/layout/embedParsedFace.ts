import { zlibSync } from "fflate";
import { CustomFontSubsetEmbedder, PDFFont, type PDFContext, type PDFDocument, type PDFRef } from "pdf-lib";
import { exportMemory } from "./exportMemory";

interface SubsetEmbedder {
  subset: { glyphs: number[]; _addGlyph?: (id: number) => number; glyf?: Uint8Array[]; offset?: number };
  isCFF(): boolean;
  serializeFont(): Promise<Uint8Array>;
  embedFontStream(context: PDFContext): Promise<PDFRef>;
}

type GlyphTableSubset = SubsetEmbedder["subset"];

/**
 * Makes a TrueType subset start each glyph's outline on a four-byte boundary. The subsetter copies each
 * glyph's bytes as the face stores them, which may be an odd count (many faces store them unpadded under
 * a long glyph index), and then writes a short index, which counts in two-byte steps whenever the
 * subset is small: every glyph after an odd one would start a byte early and read as garbage or
 * nothing. Padded, every offset is even, whichever index the subset writes.
 */
export function keepGlyphsAligned(subset: GlyphTableSubset): void {
  const addGlyph = subset._addGlyph;
  if (typeof addGlyph !== "function") return; // a CFF subset has no glyph index
  subset._addGlyph = function (this: GlyphTableSubset, id: number) {
    const at = addGlyph.call(this, id);
    const data = this.glyf?.[at];
    const pad = data ? (4 - (data.length % 4)) % 4 : 0;
    if (data && pad > 0) {
      // Of the same kind as the subsetter's own buffers, which its stream writes as they are.
      const kind = data.constructor as { alloc?: (size: number) => Uint8Array };
      const padded = typeof kind.alloc === "function" ? kind.alloc(data.length + pad) : new Uint8Array(data.length + pad);
      padded.set(data);
      this.glyf![at] = padded;
      this.offset = (this.offset ?? 0) + pad;
    }
    return at;
  };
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
  keepGlyphsAligned(embedder.subset);
  embedder.embedFontStream = async (context) => {
    // The glyphs as the document took them; making the file adds the parts of composite glyphs after them.
    const glyphs = embedder.subset.glyphs.join(",");
    // The last subset file of the face, kept for the run of the program: exporting a script again takes
    // the same glyphs in the same order, and the file (made and compressed glyph by glyph, the larger
    // part of embedding a face) is then ready; other glyphs make it anew.
    const keptSubsets = exportMemory.subsets;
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
