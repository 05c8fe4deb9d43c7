import { describe, expect, it } from "vitest";
import { readSegments } from "./readViewCells";

describe("readSegments", () => {
  it.each<[name: string, text: string, segments: ReturnType<typeof readSegments>]>([
    ["text the font draws stays whole", "INT. CAFÉ – NIGHT…", ["INT. CAFÉ – NIGHT…"]],
    ["a wide character gets a box of two cells", "MEI: 灯台!", ["MEI: ", { text: "灯", cells: 2 }, { text: "台", cells: 2 }, "!"]],
    ["a letter the font lacks gets a box of one cell", "Да.", [{ text: "Д", cells: 1 }, { text: "а", cells: 1 }, "."]],
    ["marks ride in the box of their letter", "ё\u0301 a\u0301", [{ text: "ё\u0301", cells: 1 }, " a\u0301"]],
    ["format characters take no box", "\u200fcut\u200b to", ["\u200fcut\u200b to"]],
    ["a wide emoji is one box of two cells", "ok 😀", ["ok ", { text: "😀", cells: 2 }]],
  ])("%s", (_name, text, segments) => {
    expect(readSegments(text)).toEqual(segments);
  });
});
