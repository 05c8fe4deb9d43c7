import { printsNothing } from "./printedRuns";
import { fontkit, type ScreenplayFonts } from "./screenplayFonts";
import type { LayoutStyle } from "./types";

// C0 and C1 control characters and DEL: they have no place in printed text.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;

export function stripControlCharacters(text: string): string {
  return text.replace(CONTROL, "");
}

/** What stands in print for a character the font has no glyph for. */
export const UNPRINTABLE_MARK = "?";

/**
 * Tells, per face of the screenplay font, which characters it can draw. Characters it cannot draw are
 * collected so the writer learns which ones they were; they are printed as "?" instead of vanishing.
 */
export class GlyphCoverage {
  private readonly faces = new Map<
    LayoutStyle,
    { has(cp: number): boolean; ascii: boolean; postscriptName: string; known: Uint8Array; knownAstral: Map<number, boolean> }
  >();
  readonly missing = new Set<string>();

  constructor(fonts: ScreenplayFonts) {
    for (const style of Object.keys(fonts) as LayoutStyle[]) {
      const font = fontkit.create(fonts[style]);
      let ascii = true;
      for (let cp = 0x20; cp <= 0x7e; cp++) ascii &&= font.hasGlyphForCodePoint(cp);
      this.faces.set(style, {
        has: (cp) => font.hasGlyphForCodePoint(cp),
        ascii,
        postscriptName: font.postscriptName ?? "CourierPrime",
        // Characters of the first plane asked about so far (1: has, 2: lacks, 0: not yet known): a script
        // in another alphabet asks for the same few hundred characters over and over.
        known: new Uint8Array(0x10000),
        knownAstral: new Map(),
      });
    }
  }

  // The face asked about last: the lines of a page mostly ask about one style, character after character.
  private lastStyle: LayoutStyle | null = null;
  private lastFace: { has(cp: number): boolean; ascii: boolean; known: Uint8Array; knownAstral: Map<number, boolean> } | undefined;

  /** Whether the face of the style has a glyph for the character. */
  has(cp: number, style: LayoutStyle): boolean {
    if (style !== this.lastStyle) {
      this.lastStyle = style;
      this.lastFace = this.faces.get(style);
    }
    const face = this.lastFace;
    if (!face) return false;
    if (cp >= 0x20 && cp <= 0x7e && face.ascii) return true;
    if (cp > 0xffff) {
      let ok = face.knownAstral.get(cp);
      if (ok === undefined) face.knownAstral.set(cp, (ok = face.has(cp)));
      return ok;
    }
    let known = face.known[cp]!;
    if (known === 0) face.known[cp] = known = face.has(cp) ? 1 : 2;
    return known === 1;
  }

  /** Whether the face of the style has every printable ASCII character. */
  coversAscii(style: LayoutStyle): boolean {
    return this.faces.get(style)?.ascii ?? false;
  }

  postscriptName(style: LayoutStyle): string {
    return this.faces.get(style)?.postscriptName ?? "CourierPrime";
  }
}

/** A line as it prints: `plain` when the screenplay face of its style prints it as it is, in order. */
export interface PrintableLine {
  text: string;
  style: LayoutStyle;
  plain: boolean;
}

const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

/**
 * A line's text as it prints: control characters dropped, characters composed (NFC: a letter and its
 * accent become the accented letter the font has). A line in Latin letters costs one test.
 */
export function printableLine(text: string, style: LayoutStyle, coverage: GlyphCoverage): PrintableLine {
  const clean = stripControlCharacters(text);
  if (coverage.coversAscii(style) && PRINTABLE_ASCII.test(clean)) return { text: clean, style, plain: true };
  const composed = clean.normalize("NFC");
  for (const ch of composed) {
    const cp = ch.codePointAt(0)!;
    if (!coverage.has(cp, style) || printsNothing(cp)) return { text: composed, style, plain: false };
  }
  return { text: composed, style, plain: true };
}

/** "Ж (U+0416)": a character with its code point, so it can be found even when it cannot be seen. */
export function describeCharacter(ch: string): string {
  const cp = ch.codePointAt(0)!;
  return `${ch} (U+${cp.toString(16).toUpperCase().padStart(4, "0")})`;
}

/** Characters named in the warning; a script in another alphabet would otherwise make it a page long. */
const NAMED_AT_MOST = 24;

export function unprintableWarning(characters: readonly string[]): string | null {
  if (characters.length === 0) return null;
  const named = characters.slice(0, NAMED_AT_MOST).map(describeCharacter).join(", ");
  const more = characters.length > NAMED_AT_MOST ? ` and ${characters.length - NAMED_AT_MOST} more` : "";
  return `No font of the screenplay or of this computer has a glyph for these characters, so the PDF prints "${UNPRINTABLE_MARK}" in their place: ${named}${more}.`;
}
