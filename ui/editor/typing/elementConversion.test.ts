import { describe, expect, it } from "vitest";
import { convertTo, cueFromLine, isTitlePageLine, stripForcing, verifiesAs } from "./elementConversion";

describe("element conversion", () => {
  it.each([
    ["  !JOHN  ", "JOHN"],
    ["@ McCLANE", "McCLANE"],
    ["> THE END", "THE END"],
    [".kitchen", "kitchen"],
    ["...and then", "...and then"],
    ["!.odd", "odd"],
  ])("stripForcing(%j) is %j", (text, stripped) => {
    expect(stripForcing(text)).toBe(stripped);
  });

  // What a stripped text becomes in each kind: plain when the classifier and the tokenizer both read it
  // so, forced otherwise.
  it.each([
    ["action", "She runs.", "She runs."],
    ["action", "JOHN", "!JOHN"],
    ["character", "mary", "MARY"],
    ["character", "int. bob", "@INT. BOB"],
    ["scene-heading", "int. house - day", "INT. HOUSE - DAY"],
    ["scene-heading", "kitchen", ".KITCHEN"],
    ["transition", "cut to:", "CUT TO:"],
    ["transition", "the end", "> THE END"],
  ] as const)("to %s, %j gives %j", (kind, text, converted) => {
    const result = convertTo(kind, text);
    expect(result).toBe(converted);
    expect(verifiesAs(result, kind)).toBe(true);
  });

  it("a cue from a line: forced where needed, blank line before unless there is one", () => {
    expect(cueFromLine({ text: "  bob ", previousLineBlank: false })).toEqual({
      text: "BOB",
      insertBlankLineBefore: true,
      insertBlankLineAfter: false,
    });
    expect(cueFromLine({ text: "@", previousLineBlank: true })).toBeNull();
  });

  it.each([
    [["Title: Night Shift", "Author: Ann", "", "FADE IN:"], 1, true],
    [["Title: Night Shift", "Author: Ann", "", "FADE IN:"], 3, false],
    [["Hello: world", "Author: Ann"], 1, false],
    [["  draft date : today"], 0, true],
    // The title page ends where the print's does: at a line that is neither a key nor a value.
    [["Title: X", "JOHN", "Hello."], 1, false],
    [["Title:", "The Long Night", "JOHN"], 2, true],
  ])("isTitlePageLine(%j, %i) is %s", (lines, index, expected) => {
    expect(isTitlePageLine(lines, index)).toBe(expected);
  });
});
