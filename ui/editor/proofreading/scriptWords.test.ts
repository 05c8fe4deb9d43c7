import { EditorState } from "@codemirror/state";
import { describe, expect, test } from "vitest";
import { screenplayElementStyling } from "../elementStyling";
import { cueNameWords, isNumberWord, isScriptName, scriptNameWords } from "./scriptWords";

const SCRIPT = "INT. HALL - DAY\n\nMARA (V.O.)\nHello.\n\n@Dr. Ángel Ruiz\nHi.\n\nJO-ANNE ^\nYes.\n\nMara looks at the TABLE.\n";
const NAMES = ["MARA", "DR", "ÁNGEL", "RUIZ", "JO-ANNE"];

describe("the script's own words", () => {
  test("the words of every cue, without extensions, dual marks or the @ that forces a cue", () => {
    expect([...cueNameWords(SCRIPT.split("\n"))].sort()).toEqual([...NAMES].sort());
  });

  test("the editor's classification gives the same words as a pass of its own", () => {
    const bare = EditorState.create({ doc: SCRIPT });
    const styled = EditorState.create({ doc: SCRIPT, extensions: screenplayElementStyling() });
    expect([...scriptNameWords(styled)].sort()).toEqual([...NAMES].sort());
    expect([...scriptNameWords(bare)].sort()).toEqual([...NAMES].sort());
  });

  test.each<[string, boolean]>([
    ["MARA", true],
    ["Mara", true],
    ["Mara's", true],
    ["MARA’S", true],
    ["Ruiz", true],
    ["jo-anne", true],
    ["Marah", false],
    ["TABLE", false],
    ["Mara Ruiz", false],
    ["'", false],
  ])("%s is a name of the script: %s", (problem, known) => {
    expect(isScriptName(problem, new Set(NAMES))).toBe(known);
  });

  // [text, the finding's problem as the engine reports it, is a number's word]
  test.each<[string, string, boolean]>([
    ["(30s)", "s", true],
    ["the 1970s were", "s", true],
    ["her 2nd try", "nd", true],
    ["a 30s man", "30s", true],
    ["mp3 player", "mp", true],
    ["30 sos", "sos", false],
    ["teh cat", "teh", false],
  ])("in %j the finding %j glued to a number: %s", (text, problem, glued) => {
    const from = text.lastIndexOf(problem);
    expect(isNumberWord(text, { from, to: from + problem.length, problem })).toBe(glued);
  });
});
