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
  private readonly faces = new Map<LayoutStyle, { has(cp: number): boolean; ascii: boolean; postscriptName: string }>();
  private readonly known = new Map<string, boolean>();
  readonly missing = new Set<string>();

  constructor(fonts: ScreenplayFonts) {
    for (const style of Object.keys(fonts) as LayoutStyle[]) {
      const font = fontkit.create(fonts[style]);
      let ascii = true;
      for (let cp = 0x20; cp <= 0x7e; cp++) ascii &&= font.hasGlyphForCodePoint(cp);
      this.faces.set(style, { has: (cp) => font.hasGlyphForCodePoint(cp), ascii, postscriptName: font.postscriptName ?? "CourierPrime" });
    }
  }

  postscriptName(style: LayoutStyle): string {
    return this.faces.get(style)?.postscriptName ?? "CourierPrime";
  }

  /** The text as it can be printed in the face: control characters dropped, missing glyphs marked. */
  printable(text: string, style: LayoutStyle): string {
    const clean = stripControlCharacters(text);
    if (this.faces.get(style)?.ascii && /^[\x20-\x7e]*$/.test(clean)) return clean;
    let out = "";
    for (const ch of clean) {
      const key = `${style}:${ch}`;
      let ok = this.known.get(key);
      if (ok === undefined) {
        ok = this.faces.get(style)?.has(ch.codePointAt(0)!) ?? false;
        this.known.set(key, ok);
      }
      if (ok) out += ch;
      else {
        this.missing.add(ch);
        out += UNPRINTABLE_MARK;
      }
    }
    return out;
  }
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
  return `The screenplay font has no glyph for these characters, so the PDF prints "${UNPRINTABLE_MARK}" in their place: ${named}${more}.`;
}
