import { describe, expect, it } from "vitest";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import { fallbackCharacters, libraryInk, loadFallbackFaces } from "./fallbackFaces";
import { fileFallbackFonts, testFontsInstalled } from "./testing/nodeFallbackFonts";
import type { LayoutStyle } from "./types";

const SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

describe("fallback faces of an export", () => {
  it("are asked for each style's characters its screenplay face lacks, each once, plain lines left out", () => {
    // The bold face has Ж, the others only ASCII.
    const has = (cp: number, style: LayoutStyle) => cp < 0x80 || (style === "bold" && cp === 0x416);
    const lines = [
      { text: "aЖЖ\u200bא", style: "regular" as const, plain: false },
      { text: "Жא😀א", style: "bold" as const, plain: false },
      { text: "Ω", style: "italic" as const, plain: true },
      { text: "aЖ😀ש", style: "regular" as const, plain: false },
    ];
    expect(fallbackCharacters(lines, has)).toEqual(
      new Map([
        ["regular", new Set([0x416, 0x5d0, 0x1f600, 0x5e9])],
        ["bold", new Set([0x5d0, 0x1f600])],
      ]),
    );
  });

  // A script can lack more characters than a call takes arguments: the question holds them all.
  it("ask for every wanted character however many there are", async () => {
    const asked: string[] = [];
    const service: FallbackFontService = {
      facesFor: async (question) => {
        asked.push(question.regular ?? "");
        return {};
      },
      fontFile: async () => new Uint8Array(),
    };
    const wanted = new Set<number>();
    for (let cp = 0x20000; cp < 0x20000 + 200_000; cp++) wanted.add(cp);
    await loadFallbackFaces(new Map([["regular", wanted]]), service);
    expect(asked).toHaveLength(1);
    expect(Array.from(asked[0]!)).toHaveLength(200_000);
    expect(asked[0]!.codePointAt(2 * 199_999)).toBe(0x20000 + 199_999);
  });

  // Each style has its own answer: a character printed in one style's face need not print in another's.
  it.skipIf(!testFontsInstalled())("print each style's characters in the faces its own answer chose, whatever style was asked before", async () => {
    const files = fileFallbackFonts();
    const service: FallbackFontService = {
      facesFor: async (question) => ({
        regular: [{ font: SANS, index: 0, family: "Sans", characters: question.regular ?? "" }],
        bold: [
          { font: MONO, index: 0, family: "Mono", characters: question.bold ?? "" },
          { font: SANS, index: 0, family: "Sans", characters: question.bold ?? "" },
        ],
      }),
      fontFile: (font) => files.fontFile(font),
    };
    const wanted = new Map<LayoutStyle, Set<number>>([
      ["regular", new Set([0x416, 0x1d538])],
      ["bold", new Set([0x416, 0x5d0, 0x1d538])],
    ]);
    const faces = await loadFallbackFaces(wanted, service);
    expect(faces.faces).toHaveLength(2);
    const sans = faces.faceOf(0x416, "regular")!;
    const mono = 1 - sans;
    const cases: [number, LayoutStyle, number | undefined][] = [
      [0x416, "regular", sans],
      [0x416, "bold", mono],
      [0x5d0, "bold", sans], // Hebrew: not in the monospaced face
      [0x5d0, "regular", undefined], // not asked for in this style
      [0x1d538, "regular", sans], // beyond the first plane
      [0x1d538, "bold", sans],
      [0x416, "italic", undefined],
      [0x1f600, "regular", undefined],
      [0x416, "regular", sans],
    ];
    for (const [cp, style, face] of cases) expect(faces.faceOf(cp, style), `U+${cp.toString(16)} ${style}`).toBe(face);
  });

  // A run's ink comes from its glyphs' boxes, read without decoding their outlines (by the shaping
  // engine, or by the font library where the engine is missing): a blank has no box of its own (read
  // naively, it would take the next glyph's), and the letters reach where their outlines do.
  it.skipIf(!testFontsInstalled())("measure a run's ink from its glyphs' boxes as far as their outlines reach, a blank as none", async () => {
    const files = fileFallbackFonts();
    const words = ["Жизнь", "γλῶσσα", "שָׁלוֹם", "مرحبا", "ẞ"];
    const characters = [...new Set([...words.join(""), " "])].join("");
    const service: FallbackFontService = {
      facesFor: async () => ({ regular: [{ font: SANS, index: 0, family: "Sans", characters }] }),
      fontFile: (font) => files.fontFile(font),
    };
    const faces = await loadFallbackFaces(new Map([["regular", new Set(Array.from(characters, (ch) => ch.codePointAt(0)!))]]), service);
    const face = faces.faces[0]!.face;
    const blank = face.glyphForCodePoint(0x20).id;
    expect(faces.shape(0, " ", false).ink).toEqual([0, 0]);
    expect(libraryInk(face, blank)).toEqual([0, 0]);
    for (const word of words) {
      const run = faces.shape(0, word, /[\u0590-\u06ff]/.test(word));
      let top = 0;
      let bottom = 0;
      for (const g of run.glyphs) {
        const box = face.getGlyph(g.id).bbox; // where the outline itself reaches
        if (!(box.maxY > box.minY)) continue;
        top = Math.max(top, box.maxY + g.yOffset);
        bottom = Math.min(bottom, box.minY + g.yOffset);
        const [up, down] = libraryInk(face, g.id);
        expect(up, word).toBeGreaterThanOrEqual(box.maxY);
        expect(down, word).toBeLessThanOrEqual(box.minY);
      }
      const [inkTop, inkBottom] = run.ink!;
      expect(inkTop, word).toBeCloseTo(top / run.unitsPerEm, 2);
      expect(inkBottom, word).toBeCloseTo(bottom / run.unitsPerEm, 2);
      // Blanks between words add nothing.
      expect(faces.shape(0, `${word} ${word}`, false).ink, word).toEqual(faces.shape(0, word, false).ink);
    }
  });
});
