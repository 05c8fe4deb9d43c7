import { describe, expect, it } from "vitest";
import { CELL_WIDTH, fitShapedRun, fitToCells, printedRuns, shownText, type CharacterSource } from "./printedRuns";

// The screenplay font has ASCII; face 0 has the rest, face 1 has combining marks; ☃ is in no font.
const sourceOf = (cp: number): CharacterSource =>
  cp === 0x2603 ? "missing" : cp < 0x80 ? "screenplay" : cp >= 0x300 && cp < 0x370 ? 1 : 0;

const summary = (text: string) =>
  printedRuns(text, sourceOf).map((r) => `${r.source}${r.rtl ? "<" : ""}@${r.cell}+${r.cells}:${shownText(r)}`);

describe("a printed line's runs", () => {
  it.each([
    ["Latin alone is one run", "INT. HOUSE", ["screenplay@0+10:INT. HOUSE"]],
    ["Cyrillic after Latin takes the cells after it", "INT. КУХНЯ - НОЧЬ", ["screenplay@0+5:INT. ", "0@5+5:КУХНЯ", "screenplay@10+3: - ", "0@13+4:НОЧЬ"]],
    ["zero-width and format characters print nothing and take no cell", "a\u200bb\ufeff\u200dc\u2060d\u00ad", ["screenplay@0+4:abcd"]],
    ["a combining mark sits after its letter, in no cell of its own", "e\u0301x", ["screenplay@0+1:e", "1@1+0:\u0301", "screenplay@1+1:x"]],
    ["wide characters take two cells each", "中文A", ["0@0+4:中文", "screenplay@4+1:A"]],
    ["each character no font has is a run of its own, one cell at least", "a☃☃b", ["screenplay@0+1:a", "missing@1+1:☃", "missing@2+1:☃", "screenplay@3+1:b"]],
    ["a Hebrew word in a Latin line shows right to left in its place", "Hi שלום!", ["screenplay@0+3:Hi ", "0<@3+4:םולש", "screenplay@7+1:!"]],
    ["a right-to-left override steers the order but prints nothing", "\u202eab\u202c", ["screenplay<@0+2:ba"]],
  ])("%s", (_name, text, runs) => {
    expect(summary(text)).toEqual(runs);
  });

  it("shows a Hebrew line from right to left, its number still left to right", () => {
    const runs = printedRuns("שלום 42 עולם", sourceOf);
    expect(runs.map(shownText).join("")).toBe("םלוע 42 םולש");
    // The shaper is given each right-to-left word in logical order.
    expect(runs.filter((r) => r.source === 0).map((r) => [r.text, r.rtl])).toEqual([["עולם", true], ["שלום", true]]);
    expect(runs.at(-1)!.cell + runs.at(-1)!.cells).toBe(12);
  });

  it("keeps a character beyond the first plane whole, also right to left", () => {
    expect(summary("א😀ב")).toEqual(["0<@0+4:ב😀א"]);
  });

  it("mirrors brackets inside a right-to-left stretch", () => {
    const shown = printedRuns("אב (גד) הו", sourceOf).map(shownText).join("");
    expect(shown).toBe("וה (דג) בא");
  });
});

describe("a fallback run in its cells", () => {
  it.each([
    ["wider than its cells: scaled down to them from their start", 20, 2, { offset: 0, scale: (100 * 2 * CELL_WIDTH) / 20 }],
    ["narrower: centred in them", 6, 1, { offset: 0.6, scale: 100 }],
    ["exactly its cells: as it is", 14.4, 2, { offset: 0, scale: 100 }],
    ["a lone mark takes no cell and is drawn where it stands", 0, 0, { offset: 0, scale: 100 }],
  ])("%s", (_name, width, cells, fit) => {
    const got = fitToCells(width, cells);
    expect(got.offset).toBeCloseTo(fit.offset, 6);
    expect(got.scale).toBeCloseTo(fit.scale, 6);
  });
});

describe("a shaped run in its cells", () => {
  const glyph = (width: number, cells: number | null, advance = width, offset = 0) => ({ width, advance, offset, cells });
  // 1000 units a font size of 12: a cell is 600 units.
  it.each([
    ["monospaced glyphs sit each in their cells", [glyph(500, 1), glyph(500, 1)], 1, { scale: 100, offset: 0, shifts: [-50, -100] }],
    ["wide glyphs narrower than two cells are centred in them", [glyph(1000, 2), glyph(1000, 2)], 4, { scale: 100, offset: 0, shifts: [-100, -200] }],
    ["a glyph wider than its cell scales the run down", [glyph(1200, 1)], 1, { scale: 50, offset: 0, shifts: [-0] }],
    ["proportional letters keep their spacing, centred in the run's cells", [glyph(300, 1), glyph(300, 1)], 2, { scale: 100, offset: 3.6, shifts: [-0, -0] }],
    ["a mark the font gives an advance sits over the glyph before it", [glyph(600, 1), glyph(600, 0)], 1, { scale: 100, offset: 0, shifts: [-0, 600] }],
    ["the shaper's offsets and advances are kept", [glyph(600, null, 500, 20)], 1, { scale: 100, offset: 0.6, shifts: [-20] }],
  ])("%s", (_name, glyphs, cells, fit) => {
    const got = fitShapedRun(glyphs, 1000, 12, cells);
    expect(got.scale).toBeCloseTo(fit.scale, 6);
    expect(got.offset).toBeCloseTo(fit.offset, 6);
    expect(got.shifts.map((n) => Math.round(n * 1000) / 1000 + 0)).toEqual(fit.shifts.map((n) => n + 0));
  });
});
