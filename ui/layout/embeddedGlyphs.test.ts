import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { glyphEncoder, glyphTexts, shownRightToLeft, toUnicodeMap } from "./embeddedGlyphs";
import { fontkit } from "./screenplayFonts";
import { testFontsInstalled } from "./testing/nodeFallbackFonts";
import { readScreenplayFonts } from "./testing/nodeFonts";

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
  // The character map of a face whose glyph numbers are the characters' own, "ﬃ" a ligature and "ำ" two glyphs.
  const glyphOf = (cp: number) => cp;
  it.each<[string, string, [number, number[]][], boolean, string[]]>([
    ["a glyph per character, whatever the glyphs say", "ab", [[97, []], [98, [0xe0]]], true, ["a", "b"]],
    ["a ligature that says its letters", "ffi!", [[0xfb03, [0x66, 0x66, 0x69]], [33, [0x21]]], true, ["ffi", "!"]],
    ["ligatures that do not say their letters", "office ffl", [[111, []], [0xfb03, []], [99, []], [101, []], [32, []], [0xfb04, []]], true, ["o", "ffi", "c", "e", " ", "ffl"]],
    ["a letter of two glyphs that say nothing", "ำa", [[0xe4d, []], [0xe32, []], [97, []]], true, ["ำ", "", "a"]],
    ["glyphs that do not say the text, no character map", "ffi!", [[0xfb03, []], [33, [0x21]]], false, ["ffi!", ""]],
  ])("%s", (_name, text, glyphs, withMap, texts) => {
    expect(glyphTexts(text, glyphs.map(([id, codePoints]) => ({ id, codePoints })), withMap ? glyphOf : undefined)).toEqual(texts);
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

describe("text the font lays out itself", () => {
  // The italic joins letters (fi, ffl): each code stands for its glyph's letters, and every glyph keeps
  // its width, since such text is shown glyph after glyph by the widths.
  // The face is kept for the run of the program; its glyphs may first have been reached with no
  // characters (as parts of other glyphs, in an earlier export), and then say none.
  it.each([
    ["office ffl", false],
    ["office ffl", true],
    ["Hà Nội, a fine affair", true],
  ])("%s (glyphs reached before: %s)", async (text, reachedBefore) => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkit);
    const bytes = readScreenplayFonts().italic;
    if (reachedBefore) {
      const face = fontkit.create(bytes);
      for (let id = 0; id < face.numGlyphs; id++) face.getGlyph(id);
    }
    const font = await doc.embedFont(bytes, { subset: true });
    const encode = glyphEncoder(font)!;
    const hex = font.encodeText(text).asString();
    const codes = hex.match(/.{4}/g)!.map((code) => parseInt(code, 16));
    expect(codes.map((code) => encode.given[code]!.text).join("").replaceAll("\u2060", "")).toBe(text);
    // The widths the subset writes for its codes.
    const taken = (font as unknown as { embedder: { glyphs: { advanceWidth: number }[] } }).embedder.glyphs;
    expect(codes.filter((code) => !(taken[code - 1]!.advanceWidth > 0))).toEqual([]);
  });
});
