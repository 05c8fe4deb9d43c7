import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { glyphEncoder } from "./embeddedGlyphs";
import { fontkit } from "./screenplayFonts";
import { testFontsInstalled } from "./testing/nodeFallbackFonts";

const SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

describe("glyphs put into an embedded subset", () => {
  // A glyph keeps one code per text it stands for: the same glyph and text again find the code given,
  // another text (or none, the second glyph of a cluster) takes the glyph in once more under a code of its own.
  it.skipIf(!testFontsInstalled())("get one code per glyph and text, given again when met again", async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkit);
    const bytes = new Uint8Array(readFileSync(SANS));
    const encode = glyphEncoder(await doc.embedFont(bytes, { subset: true }))!;
    const face = fontkit.create(bytes);
    const [a, b] = [face.glyphForCodePoint(0x416).id, face.glyphForCodePoint(0x5d0).id];
    const calls: [number, string][] = [[a, "Ж"], [a, ""], [b, ""], [a, "Жx"], [b, "א"], [a, "Ж"], [b, ""], [a, ""], [a, "Жx"], [b, "א"]];
    const codes = calls.map(([id, text]) => encode(id, text));
    expect(codes.slice(0, 5).every((code) => /^[0-9A-F]{4}$/.test(code))).toBe(true);
    expect(new Set(codes.slice(0, 5)).size).toBe(5);
    expect(codes.slice(5)).toEqual([codes[0], codes[2], codes[1], codes[3], codes[4]]);
  });
});
