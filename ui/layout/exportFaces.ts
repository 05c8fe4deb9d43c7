import { PDFDocument, PDFHexString, type PDFFont } from "pdf-lib";
import type { FallbackFaces } from "./fallbackFaces";
import { glyphEncoder, type GlyphEncoder } from "./embeddedGlyphs";
import { embedParsedFace } from "./embedParsedFace";
import type { GlyphCoverage } from "./printableText";
import { mapsCharactersOneByOne, type ScreenplayFonts } from "./screenplayFonts";
import type { FaceKey } from "./pageContent";
import type { LayoutStyle } from "./types";

/**
 * The faces of one export as the PDF embeds them: the screenplay font's four styles and the fallback
 * faces, each subset with how it encodes text or glyphs into codes of its subset.
 */

export const FACE_ORDER: LayoutStyle[] = ["regular", "bold", "italic", "boldItalic"];

/** The longest run of the screenplay font between runs of other faces whose operators an export keeps to write again. */
const MOST_UNITS_SHOWN_AGAIN = 12;
/** How many such runs it keeps per style. */
const MOST_SHORT_TEXTS = 4096;

function subsetTag(): string {
  let tag = "";
  for (let i = 0; i < 6; i++) tag += String.fromCharCode(65 + Math.floor(Math.random() * 26));
  return tag;
}

/** How a style of the screenplay font encodes text, and the code of each character so far (null: not told). */
export interface StyleEncoder {
  encode: (text: string) => string;
  codes: ReadonlyMap<string, string> | null;
}

/**
 * How a face encodes text for the page: the font's own encoding (which also puts the glyphs into the
 * subset, see glyphEncoder), remembered per character for a face that maps characters one by one.
 */
function textEncoder(font: PDFFont, oneByOne: boolean): StyleEncoder {
  if (!oneByOne) return { encode: (text) => font.encodeText(text).toString(), codes: null };
  const codes = new Map<string, string>();
  // Codes gathered and joined once: a string added to code by code is a chain of as many pieces, which
  // lives as long as the line is kept.
  const parts: string[] = [];
  const encode = (text: string) => {
    parts.length = 0;
    parts.push("<");
    for (const ch of text) {
      let code = codes.get(ch);
      if (code === undefined) codes.set(ch, (code = (font.encodeText(ch) as PDFHexString).asString()));
      parts.push(code);
    }
    parts.push(">");
    return parts.join("");
  };
  return { encode, codes };
}

/** The faces of one export, embedded in its document. */
export class ExportFaces {
  private constructor(
    /** Each style of the screenplay font: its font and how it encodes text. */
    readonly styles: Record<LayoutStyle, StyleEncoder & { font: PDFFont }>,
    /** The fallback faces, by their numbers. */
    readonly fallbackFonts: readonly PDFFont[],
    /** How each fallback face encodes a glyph into a code of its subset (null: it cannot, its text is encoded). */
    readonly glyphCodes: readonly (GlyphEncoder | null)[],
  ) {}

  /** Embeds the screenplay font's styles and the fallback faces into `doc`, each as a subset. */
  static async embed(doc: PDFDocument, fonts: ScreenplayFonts, coverage: GlyphCoverage, fallback: FallbackFaces): Promise<ExportFaces> {
    const styles = {} as Record<LayoutStyle, StyleEncoder & { font: PDFFont }>;
    for (const style of FACE_ORDER) {
      // A subset font is named with a six-letter tag and "+", so that readers know it is a subset.
      const customName = `${subsetTag()}+${coverage.postscriptName(style)}`;
      const font = await doc.embedFont(fonts[style], { subset: true, customName });
      // Its codes and their texts this export's own, whatever an earlier export met in the face.
      glyphEncoder(font);
      styles[style] = { font, ...textEncoder(font, mapsCharactersOneByOne(fonts[style])) };
    }
    const fallbackFonts: PDFFont[] = [];
    for (const face of fallback.faces) fallbackFonts.push(embedParsedFace(doc, face.face, face.bytes, `${subsetTag()}+${face.postscriptName}`));
    return new ExportFaces(styles, fallbackFonts, fallbackFonts.map(glyphEncoder));
  }

  fontOf(key: FaceKey): PDFFont {
    return typeof key === "number" ? this.fallbackFonts[key]! : this.styles[key].font;
  }

  // The runs of the screenplay font between those of other faces are mostly a few short texts (a comma
  // and a blank, a full stop, a name) written over and over: each is encoded once per style.
  private readonly shownShort = new Map<LayoutStyle, Map<string, string>>();

  /** A text of a style of the screenplay font as the operator that shows it. */
  shownInStyle(text: string, style: LayoutStyle): string {
    if (text.length > MOST_UNITS_SHOWN_AGAIN) return `${this.styles[style].encode(text)} Tj`;
    let known = this.shownShort.get(style);
    if (!known) this.shownShort.set(style, (known = new Map()));
    let show = known.get(text);
    if (show === undefined) {
      if (known.size >= MOST_SHORT_TEXTS) known.clear();
      known.set(text, (show = `${this.styles[style].encode(text)} Tj`));
    }
    return show;
  }
}
