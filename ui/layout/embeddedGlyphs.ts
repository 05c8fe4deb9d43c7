import type { PDFFont } from "pdf-lib";

/**
 * Shaped glyphs put into a font the PDF library embeds as a subset. The library lays text out itself
 * and takes the glyphs it finds into its subset; shaped text comes as glyph numbers, which are taken
 * into the same subset here, each under the characters a reader should take it for. The subset's
 * widths and its ToUnicode map are the library's, made from the glyphs taken in: a glyph that stands for
 * other characters somewhere else (a vowel sign reordered before its consonant carries the cluster's
 * text in one place and its own in another) is taken in once more under the other text.
 */

interface FontGlyph {
  id: number;
  codePoints: number[];
  advanceWidth: number;
}

interface SubsetEmbedder {
  font: { getGlyph(id: number): FontGlyph; numGlyphs?: number };
  subset: { glyphs: number[]; mapping: Record<number, number>; includeGlyph(glyph: number): number };
  glyphs: FontGlyph[];
  glyphIdMap: Map<number, number>;
  glyphCache: { invalidate(): void };
  glyphId(glyph: FontGlyph | undefined): number;
}

/** A glyph of a face and the characters it stands for. */
export interface GivenGlyph {
  id: number;
  text: string;
}

/** The code of a glyph in the subset, as four hex digits, given its number in the face and the text it stands for. */
export interface GlyphEncoder {
  (id: number, text: string): string;
  /** What each code was given for so far, by code. */
  readonly given: readonly (GivenGlyph | undefined)[];
}

/** The code of a place in a subset, as the page's content writes it: four hex digits. */
export function subsetCode(subsetId: number): string {
  return subsetId.toString(16).toUpperCase().padStart(4, "0");
}

/** How glyphs are put into the subset of an embedded font; null where the font is not a subset of a font file. */
export function glyphEncoder(font: PDFFont): GlyphEncoder | null {
  const embedder = (font as unknown as { embedder?: Partial<SubsetEmbedder> }).embedder;
  if (!embedder?.subset || !embedder.font || !Array.isArray(embedder.glyphs) || !embedder.glyphCache) return null;
  const e = embedder as SubsetEmbedder;
  // The codes given so far, by glyph number and then by text: no key is made for a glyph met again. A
  // glyph with no text of its own (the second glyph of a cluster) has its code apart. Each glyph's are
  // found through a typed list by glyph number (a plain list of as many holes costs far more to make),
  // a number past the face's count of glyphs through a map.
  const glyphCount = Math.min(0x10000, Math.max(0, Math.floor(e.font.numGlyphs ?? 0)));
  const slots = new Int32Array(glyphCount); // 1 + the glyph's place in `kept`, 0: none yet
  const kept: { byText: Map<string, string>; silent: string | undefined }[] = [];
  const keptBeyond = new Map<number, { byText: Map<string, string>; silent: string | undefined }>();
  const codesOf = (id: number) => {
    if (id >= 0 && id < glyphCount) {
      const slot = slots[id]!;
      if (slot > 0) return kept[slot - 1]!;
      const made = { byText: new Map<string, string>(), silent: undefined };
      slots[id] = kept.push(made);
      return made;
    }
    let made = keptBeyond.get(id);
    if (made === undefined) keptBeyond.set(id, (made = { byText: new Map(), silent: undefined }));
    return made;
  };
  const subsetIds = new WeakMap<object, number>();
  // The library finds a glyph's place in the subset by its number in the face; a glyph taken in once more
  // under another text has a place of its own.
  const libraryGlyphId = e.glyphId.bind(e);
  e.glyphId = (glyph) => (glyph && subsetIds.has(glyph) ? subsetIds.get(glyph)! : libraryGlyphId(glyph));
  const given: GivenGlyph[] = [];
  const encode = (id: number, text: string): string => {
    const codes = codesOf(id);
    let code = text === "" ? codes.silent : codes.byText.get(text);
    if (code !== undefined) return code;
    const glyph = e.font.getGlyph(id);
    const codePoints = Array.from(text, (ch) => ch.codePointAt(0)!);
    let subsetId: number;
    if (e.subset.mapping[id] === undefined) {
      subsetId = e.subset.includeGlyph(id);
      e.glyphIdMap.set(id, subsetId);
    } else {
      e.subset.glyphs.push(id);
      subsetId = e.subset.glyphs.length - 1;
    }
    // The glyph as the library keeps it for the widths and the ToUnicode map: the face's glyph, under this text.
    const taken = Object.create(glyph, { codePoints: { value: codePoints } }) as FontGlyph;
    subsetIds.set(taken, subsetId);
    e.glyphs[subsetId - 1] = taken;
    e.glyphCache.invalidate();
    code = subsetCode(subsetId);
    if (text === "") codes.silent = code;
    else codes.byText.set(text, code);
    given[subsetId] = { id, text };
    return code;
  };
  return Object.assign(encode, { given });
}
