import { describe, expect, it } from "vitest";
import type { FallbackFontService } from "../desktop/fallbackFonts";
import { fallbackCharacters, loadFallbackFaces } from "./fallbackFaces";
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
});
