// @vitest-environment node
// A parsed face reads its italic angle and pitch from its 'post' table's header only (its glyph names
// are never decoded), its PostScript name from its 'name' table's record of it, and its glyph index as
// numbers: the numbers, the name and the index are the font library's own.
import { existsSync, readFileSync } from "node:fs";
import * as fontkitModule from "@pdf-lib/fontkit";
import { describe, expect, it } from "vitest";
import { faceOfFontFile, fontkit } from "./screenplayFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

const library = ((fontkitModule as unknown as { default?: typeof fontkitModule }).default ?? fontkitModule) as unknown as {
  create(data: Uint8Array): Decoded & { fonts?: Decoded[] };
};
type Decoded = { post: Record<string, number>; postscriptName: string | null; loca?: { offsets: ArrayLike<number> } };

describe("a parsed face's post numbers, PostScript name and glyph index", () => {
  const fonts = readScreenplayFonts();
  const files: [string, Uint8Array | null, number][] = [
    ["the screenplay font's italic", fonts.italic, 0],
    ["the screenplay font's bold", fonts.bold, 0],
    ["a face of Devanagari", read("/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"), 0],
    ["a monospaced face", read("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"), 0],
    ["a face of a collection", read("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"), 1],
  ];
  it.each(files.filter(([, data]) => data !== null))("%s", (_name, data, index) => {
    const parsed = fontkit.create(faceOfFontFile(data!, index)) as unknown as Decoded & { italicAngle: number };
    const whole = library.create(data!);
    const decoded = whole.fonts ? whole.fonts[index]! : whole;
    const post = decoded.post;
    expect(parsed.postscriptName).toBe(decoded.postscriptName);
    expect(parsed.postscriptName).toMatch(/^[!-~]+$/);
    expect(Array.from(parsed.loca?.offsets ?? [])).toEqual(Array.from(decoded.loca?.offsets ?? []));
    for (const field of ["italicAngle", "underlinePosition", "underlineThickness", "isFixedPitch"]) expect(parsed.post[field], field).toBe(post[field]);
    expect(parsed.italicAngle).toBe(post.italicAngle);
  });
});

function read(file: string): Uint8Array | null {
  return existsSync(file) ? new Uint8Array(readFileSync(file)) : null;
}
