import { describe, expect, it } from "vitest";
import { itemColourIndex, selectionColourIndex } from "./highlightColours";
import {
  describeHighlightedParts, highlightFileSuffix, highlightSubject, highlightTitleSuffix, listReadingParts,
} from "./readingParts";
import { action, dual, heading, speechLines, structure, unit } from "./testing/structureBuilders";

describe("reading parts", () => {
  it.each([
    ["no dialogue lists only the directions", structure(heading("INT. A - DAY"), action("Go.")), [["@directions", "Stage directions", 2]]],
    ["no directions still lists them first, with 0", structure(speechLines("BOB", 1)), [["@directions", "Stage directions", 0], ["BOB", "BOB", 1]]],
    [
      "equal counts keep the order of first speeches",
      structure(speechLines("ZED", 1), speechLines("AMY", 1), speechLines("AMY (V.O.)", 1), speechLines("ZED", 1), speechLines("CAL", 3)),
      [["@directions", "Stage directions", 0], ["ZED", "ZED", 2], ["AMY", "AMY", 2], ["CAL", "CAL", 1]],
    ],
    [
      "a joint cue of two known persons counts for each; dual speeches count",
      structure(speechLines("BOB", 1), speechLines("ANN", 1), speechLines("BOB & ANN", 1), dual([unit("BOB", [])], [unit("ANN", [])])),
      [["@directions", "Stage directions", 0], ["BOB", "BOB", 3], ["ANN", "ANN", 3]],
    ],
    ["a group word cue is its own part", structure(speechLines("BOB", 1), speechLines("BOTH", 1)), [["@directions", "Stage directions", 0], ["BOB", "BOB", 1], ["BOTH", "BOTH", 1]]],
  ])("%s", (_name, s, expected) => {
    expect(listReadingParts(s.blocks).map((p) => [p.id, p.label, p.lineCount])).toEqual(expected);
  });
});

describe("highlight texts", () => {
  it.each([
    [["BOB"], " - BOB", " - BOB", "BOB highlighted"],
    [["BOB", "@directions"], " - BOB, Stage directions", " - BOB, Stage directions", "BOB, Stage directions highlighted"],
    [["A", "B", "C", "D", "E"], " - 5 parts", " - 5 parts", "A, B, C, D, E highlighted"],
    [["AC/DC", "AC/DC", ""], " - ACDC", " - AC/DC", "AC/DC highlighted"],
    [[], "", "", ""],
  ])("%j", (ids, file, title, subject) => {
    expect([highlightFileSuffix(ids), highlightTitleSuffix(ids), highlightSubject(ids)]).toEqual([file, title, subject]);
  });

  it("describes three parts by name and four by number", () => {
    expect(describeHighlightedParts(["A", "B", "C"])).toBe("A, B, C");
    expect(describeHighlightedParts(["A", "B", "C", "D"])).toBe("4 parts");
  });
});

describe("highlight colours", () => {
  const selection = ["A", "B", "C", "D", "E", "F", "G"];
  it.each([
    ["the seventh part gets the first colour again", ["G"], 0],
    ["a run of two selected parts takes the colour ticked first", ["C", "B"], 1],
    ["a run of no selected part has none", ["X"], null],
    ["a run without parts has none", undefined, null],
  ])("%s", (_name, parts, colour) => {
    expect(itemColourIndex(parts, selection)).toBe(colour);
  });
  it("gives -1 for an id that is not selected", () => {
    expect([selectionColourIndex(selection, "G"), selectionColourIndex(selection, "Z")]).toEqual([0, -1]);
  });
});
