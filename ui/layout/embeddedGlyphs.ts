import { PDFHexString, type PDFContext, type PDFFont, type PDFRef } from "pdf-lib";

/**
 * The codes of a font a PDF embeds as a subset, and the text each code stands for in that PDF. Every
 * glyph the page shows, whether the PDF library lays text out itself or the shaper gives glyph numbers,
 * is taken into the subset here under the characters a reader should take it for, and the font's
 * ToUnicode map is written from those texts alone. The parsed face is kept for the run of the program and
 * its glyph objects carry the characters of whichever text first reached them (a letter first met as a
 * part of an accented letter carries none), so the map never reads them. A glyph that stands for other
 * characters somewhere else (a vowel sign reordered before its consonant carries the cluster's text in
 * one place and its own in another) is taken in once more under the other text.
 */

interface FontGlyph {
  id: number;
  codePoints: number[];
  advanceWidth: number;
}

interface SubsetEmbedder {
  font: { getGlyph(id: number): FontGlyph; glyphForCodePoint(codePoint: number): FontGlyph; numGlyphs?: number; layout(text: string, features?: unknown): { glyphs: FontGlyph[] } };
  fontFeatures?: unknown;
  encodeText(text: string): PDFHexString;
  embedUnicodeCmap(context: PDFContext): PDFRef;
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

/**
 * What a code that stands for no characters of its own reads as: the second and later glyphs of a cluster
 * whose first glyph carries the cluster's characters (a run of them states its text for the readers that
 * read it). An empty entry is read by some readers as the code itself, a control character; the word
 * joiner is invisible, and neither breaks a word nor changes how the text shapes. Such a code has no width
 * (see `silentWidths`).
 */
export const SILENT_TEXT = "\u2060";

// Each embedded font's encoder, made once: the first call takes the font's codes over.
const encoders = new WeakMap<PDFFont, GlyphEncoder | null>();

/**
 * How glyphs are put into the subset of an embedded font, which from then on encodes every text through
 * it and writes its ToUnicode map from the texts given; null where the font is not a subset of a font file.
 */
export function glyphEncoder(font: PDFFont): GlyphEncoder | null {
  let made = encoders.get(font);
  if (made === undefined) encoders.set(font, (made = takeCodes(font)));
  return made;
}

/**
 * The text each glyph of a laid-out text stands for, in order: one character each where there are as
 * many glyphs as characters; else the characters the face's glyphs say, where they read as the text; else,
 * given the glyph the face's character map has for a character, each glyph takes the characters up to the
 * next one whose glyph comes next (a ligature its letters); else the whole text on the first glyph.
 */
export function glyphTexts(
  text: string,
  glyphs: readonly { id?: number; codePoints?: readonly number[] }[],
  glyphOf?: (codePoint: number) => number,
): string[] {
  const characters = Array.from(text);
  if (characters.length === glyphs.length) return characters;
  const own = glyphs.map((glyph) => String.fromCodePoint(...(glyph.codePoints ?? [])));
  if (own.join("") === text) return own;
  if (!glyphOf || glyphs.length === 0) return glyphs.map((_, i) => (i === 0 ? text : ""));
  const texts: string[] = [];
  let at = 0;
  for (let k = 0; k < glyphs.length; k++) {
    const start = at;
    if (k === glyphs.length - 1) at = characters.length;
    else if (at < characters.length) {
      const own = glyphOf(characters[at]!.codePointAt(0)!);
      const next = glyphs[k + 1]!.id;
      if (own === glyphs[k]!.id) at++;
      else if (own !== next) {
        // A glyph of several characters (or of another one): up to the character of the next glyph,
        // leaving one for each glyph after it where there are enough.
        at++;
        const last = Math.max(at, characters.length - (glyphs.length - k - 1));
        while (at < last && glyphOf(characters[at]!.codePointAt(0)!) !== next) at++;
      }
      // Else the character is the next glyph's: this one is of no character of its own.
    }
    texts.push(characters.slice(start, at).join(""));
  }
  return texts;
}

/**
 * The text a glyph of a right to left run is given under: its characters in the order shown, last first.
 * Readers take a line's glyphs as shown and turn right to left text around character by character, marks
 * too (PDF.js does); a cluster's characters given in logical order would come out turned around. A glyph
 * of one character, the most, is given as it is.
 */
export function shownRightToLeft(text: string): string {
  if (text.length < 2) return text;
  const characters = Array.from(text);
  return characters.length < 2 ? text : characters.reverse().join("");
}

/**
 * A shaped run's glyphs as the subset gives them widths: a glyph of no text of its own has none (its code
 * maps to an invisible character, which PDF.js passes over without moving on). The same glyphs where none
 * is such a glyph.
 */
export function silentWidths<Glyph extends { text: string; width: number }>(glyphs: readonly Glyph[]): readonly Glyph[] {
  if (!glyphs.some((glyph) => glyph.text === "" && glyph.width !== 0)) return glyphs;
  return glyphs.map((glyph) => (glyph.text === "" && glyph.width !== 0 ? { ...glyph, width: 0 } : glyph));
}

/** A ToUnicode map: each code given, as four hex digits, to its text in UTF-16. */
export function toUnicodeMap(given: readonly (GivenGlyph | undefined)[]): string {
  const entries: string[] = [];
  for (let code = 0; code < given.length; code++) {
    const glyph = given[code];
    if (glyph === undefined) continue;
    const text = glyph.text === "" ? SILENT_TEXT : glyph.text;
    let units = "";
    for (let i = 0; i < text.length; i++) units += text.charCodeAt(i).toString(16).toUpperCase().padStart(4, "0");
    entries.push(`<${subsetCode(code)}> <${units}>`);
  }
  // At most a hundred entries to a block, as the format asks.
  const blocks: string[] = [];
  for (let i = 0; i < entries.length; i += 100) {
    const block = entries.slice(i, i + 100);
    blocks.push(`${block.length} beginbfchar\n${block.join("\n")}\nendbfchar`);
  }
  return [
    "/CIDInit /ProcSet findresource begin",
    "12 dict begin",
    "begincmap",
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
    "/CMapName /Adobe-Identity-UCS def",
    "/CMapType 2 def",
    "1 begincodespacerange",
    "<0000> <FFFF>",
    "endcodespacerange",
    ...blocks,
    "endcmap",
    "CMapName currentdict /CMap defineresource pop",
    "end",
    "end",
  ].join("\n");
}

function takeCodes(font: PDFFont): GlyphEncoder | null {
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
    // The glyph as the library keeps it for the widths: the face's glyph, under this text.
    // A glyph of no text of its own is given no width: the glyph after it is placed by its own shift
    // either way, and readers that pass over the invisible text it maps to (PDF.js does, without moving
    // on) then lose nothing of where the next one stands.
    const taken = Object.create(glyph, text === "" ? { codePoints: { value: codePoints }, advanceWidth: { value: 0 } } : { codePoints: { value: codePoints } }) as FontGlyph;
    subsetIds.set(taken, subsetId);
    e.glyphs[subsetId - 1] = taken;
    e.glyphCache.invalidate();
    code = subsetCode(subsetId);
    if (text === "") codes.silent = code;
    else codes.byText.set(text, code);
    given[subsetId] = { id, text };
    return code;
  };
  const glyphOf = (codePoint: number) => e.font.glyphForCodePoint(codePoint).id;
  // Text the library lays out itself goes into the subset the same way, each glyph under its characters.
  // Such text is shown glyph after glyph by their widths, so a glyph of no text of its own keeps its
  // width: it is given the invisible text itself.
  e.encodeText = (text) => {
    const glyphs = e.font.layout(text, e.fontFeatures).glyphs;
    const texts = glyphTexts(text, glyphs, glyphOf);
    let hex = "";
    for (let i = 0; i < glyphs.length; i++) hex += encode(glyphs[i]!.id, texts[i]! === "" ? SILENT_TEXT : texts[i]!);
    return PDFHexString.of(hex);
  };
  e.embedUnicodeCmap = (context) => context.register(context.flateStream(toUnicodeMap(given)));
  return Object.assign(encode, { given });
}
