import { describe, expect, it } from "vitest";
import { readSegments } from "./readViewCells";

const box = (text: string, cell: number, cells: number, rtl = false) => ({ text, cell, cells, rtl });

describe("readSegments", () => {
  it.each<[name: string, text: string, segments: ReturnType<typeof readSegments>]>([
    ["text the font draws stays whole", "INT. CAFÉ – NIGHT…", ["INT. CAFÉ – NIGHT…"]],
    ["a wide character gets a box of two cells", "MEI: 灯台!", ["MEI: ", box("灯", 5, 2), box("台", 7, 2), "!"]],
    ["a word of letters the font lacks is one box of its cells", "Да.", [box("Да", 0, 2), "."]],
    ["marks ride in the box of their letter, and the line is composed first", "ё\u0301 a\u0301", [box("ё\u0301", 0, 1), " á"]],
    ["format characters take no box", "\u200bcut\u200b to", ["cut to"]],
    ["a wide emoji is one box of two cells", "ok 😀", ["ok ", box("😀", 3, 2)]],
    ["Devanagari words are one box, shaped whole", "रवि दुनिया", [box("रवि दुनिया", 0, 9)]],
    ["a Thai run is one box", "ผมจะไปสวน", [box("ผมจะไปสวน", 0, 9)]],
    // Right-to-left words: one box a word, written in logical order and shown right to left, the boxes in
    // the order and at the cells the PDF prints them.
    ["a Hebrew heading's words right to left after its Latin start", "INT. בית קפה - יום",
      ["INT. ", box("יום", 5, 3, true), " - ", box("בית קפה", 11, 7, true)]],
    ["Arabic words whole, so that their letters join", "AMIRA: القاهرة بهدوء", ["AMIRA: ", box("القاهرة بهدوء", 7, 13, true)]],
    ["a Hebrew line ends at its left with its full stop; brackets face as written", "רבי (בשקט) אמר.",
      [".", box("אמר", 1, 3, true), " (", box("בשקט", 6, 4, true), ") ", box("רבי", 12, 3, true)]],
    ["numbers in a Hebrew line read left to right", "יום 12 שני", [box("שני", 0, 3, true), " 12 ", box("יום", 7, 3, true)]],
  ])("%s", (_name, text, segments) => {
    expect(readSegments(text)).toEqual(segments);
  });

  it("draws a run in the face the PDF prints it in, where that face is known", () => {
    const family = (cp: number) => (cp >= 0x590 && cp <= 0x5ff ? "Hebrew Face" : undefined);
    expect(readSegments("בית Дом", family)).toEqual([box("Дом", 0, 3), " ", { ...box("בית", 4, 3, true), family: "Hebrew Face" }]);
  });
});
