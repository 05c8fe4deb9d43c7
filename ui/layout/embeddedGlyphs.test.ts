import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { glyphEncoder, glyphTexts, shownRightToLeft, toUnicodeMap } from "./embeddedGlyphs";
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

describe("the text each code stands for", () => {
  // The face's glyph objects carry whichever characters first reached them: they are read only where
  // they add up to the text laid out.
  it.each<[string, string, (number[] | undefined)[], string[]]>([
    ["a glyph per character, whatever the glyphs say", "ab", [[], [0xe0]], ["a", "b"]],
    ["a ligature that says its letters", "ffi!", [[0x66, 0x66, 0x69], [0x21]], ["ffi", "!"]],
    ["glyphs that do not say the text", "ffi!", [[], [0x21]], ["ffi!", ""]],
  ])("%s", (_name, text, points, texts) => {
    expect(glyphTexts(text, points.map((codePoints) => ({ codePoints })))).toEqual(texts);
  });

  it("maps each code to its text, a glyph of no text of its own to an invisible joiner, right to left clusters as shown", () => {
    const map = toUnicodeMap([undefined, { id: 7, text: "a" }, { id: 8, text: "" }, { id: 9, text: "\u{1D11E}" }, { id: 10, text: shownRightToLeft("שָׁ") }]);
    const entries = map.slice(map.indexOf("beginbfchar"));
    expect([...entries.matchAll(/<([0-9A-F]{4})> <([0-9A-F]+)>/g)].map((m) => `${m[1]} ${m[2]}`)).toEqual([
      "0001 0061",
      "0002 2060",
      "0003 D834DD1E",
      "0004 05C105B805E9",
    ]);
    expect(map).toContain("4 beginbfchar");
  });
});
