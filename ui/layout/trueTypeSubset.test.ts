// @vitest-environment node
// A subset made from a TrueType face's bytes draws each glyph as the face does: simple and composite
// outlines (whose parts join the subset under new ids), short and long glyph indexes, a face of a
// collection, and ids the face does not have.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { faceOfFontFile, fontkit } from "./screenplayFonts";
import { trueTypeSubset } from "./trueTypeSubset";
import type { TableRecords } from "./faceTables";

interface Glyph {
  path: { toSVG(): string };
  advanceWidth: number;
  _decode(): { numberOfContours: number } | null;
}
interface Face {
  numGlyphs: number;
  getGlyph(id: number): Glyph;
  directory: { tables: TableRecords };
}

const FACES = [
  ["a face with a long glyph index", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0],
  ["a face with a short glyph index", "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", 0],
  ["a small face with a short index", "/usr/share/fonts/truetype/tlwg/TlwgMono.ttf", 0],
  ["the second face of a collection", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1],
] as const;

/** The subset's glyphs as the PDF library's subset numbers them: in the order taken, parts after them. */
function subsetOf(bytes: Uint8Array, face: Face, taken: number[]): { file: Uint8Array; glyphs: number[] } {
  const glyphs = [0];
  const mapping = new Map<number, number>([[0, 0]]);
  const include = (id: number) => {
    let at = mapping.get(id);
    if (at === undefined) {
      mapping.set(id, (at = glyphs.length));
      glyphs.push(id);
    }
    return at;
  };
  taken.forEach(include);
  const file = trueTypeSubset(bytes, face.directory.tables, glyphs, include);
  if (!file) throw new Error("no subset");
  return { file, glyphs };
}

describe.each(FACES)("%s", (_name, path, index) => {
  it.skipIf(!existsSync(path))("draws each glyph as the face does, with its advance", () => {
    const bytes = faceOfFontFile(new Uint8Array(readFileSync(path)), index);
    const face = fontkit.create(bytes) as unknown as Face;
    const composites: number[] = [];
    for (let id = 1; id < face.numGlyphs && composites.length < 6; id++) if ((face.getGlyph(id)._decode()?.numberOfContours ?? 0) < 0) composites.push(id);
    expect(composites.length).toBeGreaterThan(0);
    // Composites first, so that their parts come after them; then simple glyphs out of order, a glyph
    // taken twice, and ids past the face's last glyph.
    const last = face.numGlyphs - 1;
    const taken = [...composites, last, 5, 3, 4, composites[0]!, face.numGlyphs, 70000];
    const { file, glyphs } = subsetOf(bytes, face, taken);
    expect(glyphs.length).toBeGreaterThan(taken.length - 2); // parts were added
    const subset = fontkit.create(file) as unknown as Face;
    expect(subset.numGlyphs).toBe(glyphs.length);
    glyphs.forEach((id, at) => {
      const mine = subset.getGlyph(at);
      if (id >= face.numGlyphs) {
        expect(mine.path.toSVG()).toBe("");
        return;
      }
      const theirs = face.getGlyph(id);
      expect([at, mine.path.toSVG(), mine.advanceWidth]).toEqual([at, theirs.path.toSVG(), theirs.advanceWidth]);
    });
    // The file's sum, with its adjustment, is the format's magic number.
    const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
    let sum = 0;
    for (let i = 0; i + 4 <= file.length; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
    expect(sum).toBe(0xb1b0afba);
  });
});

it("leaves a face without TrueType outlines to the font library", () => {
  expect(trueTypeSubset(new Uint8Array(64), {}, [0], () => 0)).toBeNull();
});
