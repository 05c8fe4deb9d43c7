import { describe, expect, it } from "vitest";
import {
  classifyDocument,
  classifyLine,
  lineByLine,
  couldStartCue,
  createLineState,
  isKeywordPrefix,
  isLoneCueLine,
  splitDualMarker,
  type LineKind,
} from "./classifier";

/** Classifies the lines in order with one state, as every pass over a text does. */
/** The lines read in order, each knowing the lines below it (whether a "[[" closes there). */
function kindsOf(lines: string[]): LineKind[] {
  const kindOf = lineByLine(lines);
  return lines.map((_line, index) => kindOf(index));
}

describe("classifyLine", () => {
  // Each row: the lines given in order, and the kind of the last one.
  const cases: Array<[string, string[], LineKind]> = [
    ["parenthetical after a blank line", ["", "(beat)"], "parenthetical"],
    ["heading right under dialogue is dialogue", ["JOHN", "Hello.", "INT. HOUSE - DAY"], "dialogue"],
    ["heading after a blank line", ["JOHN", "Hello.", "", "INT. HOUSE - DAY"], "scene-heading"],
    ["heading in lower case", ["int. house - day"], "scene-heading"],
    ["INTERIOR is no prefix, and reads as a cue", ["INTERIOR HOUSE"], "character"],
    ["forced heading after a blank", ["", ".HOUSE"], "scene-heading"],
    ["forced heading after action", ["He sits.", ".house"], "action"],
    ["ellipsis never forces a heading", ["", "...and then"], "action"],
    ["EST. heading", ["EST. BRIDGE"], "scene-heading"],
    ["EST without full stop", ["EST BRIDGE"], "character"],
    ["slash prefix with dash", ["", "I/E - CAR"], "scene-heading"],
    ["forced action that ends in TO: is a transition", ["!CUT TO:"], "transition"],
    ["forced action", ["!HELLO"], "action"],
    ["transition words in any case", ["fade in"], "transition"],
    ["MONTAGE: in any case", ["Montage:"], "transition"],
    ["FADE OUT. only in capitals", ["Fade out."], "action"],
    ["TO: ending", ["", "SMASH CUT TO:"], "transition"],
    ["centred text is no transition", ["> THE END <"], "action"],
    ["forced transition", ["> SMASH CUT"], "transition"],
    ["lower-case note", ["note: call the office"], "note"],
    ["capitalised Note is action", ["Note: call the office"], "action"],
    ["bracket note", ["[[fix this]]"], "note"],
    ["slash note", ["// later"], "note"],
    ["forced cue after a blank", ["", "@McCLANE"], "character"],
    ["forced cue after action", ["He runs.", "@McCLANE"], "action"],
    ["lone @^ is no cue", ["", "@^"], "action"],
    ["dual marker cue", ["", "JOHN ^"], "character"],
    ["cue with extension", ["", "JOHN (V.O.)"], "character"],
    ["dialogue under a cue", ["JOHN", "Hi there."], "dialogue"],
    ["dialogue under a parenthetical", ["JOHN", "(quietly)", "Hi."], "dialogue"],
    ["lyrics under a cue", ["JOHN", "~La la la"], "lyrics"],
    ["boneyard opener", ["/* cut"], "boneyard"],
    ["inside an open boneyard", ["/* cut", "JOHN", "Hello."], "boneyard"],
    ["closing line is boneyard", ["/* cut", "gone */"], "boneyard"],
    ["after a closed boneyard", ["/* cut", "gone */", "She waits."], "action"],
    ["one-line boneyard closes itself", ["/* cut */", "She waits."], "action"],
    ["/*/ does not close", ["/*/", "She waits."], "boneyard"],
    ["/* in mid-line opens nothing", ["She exits. /* cut", "She waits."], "action"],
    ["page break is a synopsis line", ["==="], "synopsis"],
    ["synopsis", ["= She finds the key."], "synopsis"],
    ["section", ["# ACT ONE"], "section"],
    ["blank", ["   \t "], "empty"],
    ["tab-indented heading", ["\tINT. HALL - DAY"], "scene-heading"],
    ["mixed case is action", ["She waits."], "action"],
    ["cue with a lower-case extension", ["", "HANS (on the radio)"], "character"],
    ["cue with a curly apostrophe", ["", "STEEL (CONT’D)"], "character"],
    ["cue with an accented capital", ["", "RENÉE"], "character"],
    ["joint cue", ["", "JOHN & MARY"], "character"],
    ["a name in mixed case before an extension is action", ["", "Hans (on the radio)"], "action"],
    ["a shout is no cue", ["", "BANG!"], "action"],
    ["a line in capitals ending in an ellipsis is no cue", ["", "SCANNING THE AISLES…"], "action"],
    ["a name with a colon is no cue", ["", "JOHN:"], "action"],
    ["a note goes on over the lines below its opening", ["[[call the agent", "about the fee]]"], "note"],
    ["and over Fountain's two spaces", ["[[call the agent", "  ", "about the fee", "and more]]"], "note"],
    ["a note that never closes is text, its lines too", ["[[call the agent", "about the fee"], "action"],
    ["but not over another line of blanks", ["[[call the agent", " ", "about the fee]]"], "action"],
    ["a note line with text after its note is action", ["[[a note]] He runs."], "action"],
    ["so is the closing line with text after the close", ["[[a note", "that ends]] She runs."], "action"],
    ["a line of notes only is a note", ["[[a]] [[b]]"], "note"],
    ["a note ends at an empty line", ["[[call the agent", "", "She waits."], "action"],
    ["a closed note takes no line below", ["[[call the agent]]", "She waits."], "action"],
    ["two spaces keep a speech going", ["JOHN", "Hi.", "  ", "Still me."], "dialogue"],
    ...[" ", "\t", "   "].map((blanks): [string, string[], LineKind] => [
      `${JSON.stringify(blanks)} ends it, so the next cue is a cue`,
      ["JOHN", "Hi.", blanks, "MARY"],
      "character",
    ]),
    ["a cue with its extension left open", ["", "MARY (O.S"], "character"],
    ["a cut line inside a speech leaves it going", ["JOHN", "/* (quietly) */", "Hello."], "dialogue"],
    ["an empty line ends it", ["JOHN", "Hi.", "", "She waits."], "action"],
    ["a line of blanks under a cue is blank", ["JOHN", "  "], "empty"],
  ];

  it.each(cases)("%s", (_name, lines, expected) => {
    expect(kindsOf(lines).at(-1)).toBe(expected);
  });

  it("carries the boneyard across lines until the first closing line", () => {
    expect(kindsOf(["/* cut", "JOHN", "Hi. */", "JOHN", "Hi."])).toEqual([
      "boneyard",
      "boneyard",
      "boneyard",
      "character",
      "dialogue",
    ]);
  });
});

describe("splitDualMarker and keyword prefixes", () => {
  it.each([
    ["JOHN ^", "JOHN", true],
    ["JOHN^  ", "JOHN", true],
    ["  JOHN ", "  JOHN ", false],
  ])("splitDualMarker(%j)", (text, name, dual) => {
    expect(splitDualMarker(text)).toEqual({ text: name, dual });
  });

  it.each([
    ["IN", true],
    ["INT./E", true],
    ["CUT T", true],
    ["SOMETHING TO", true],
    ["I", false],
    ["int", false],
    ["JOHN", false],
  ])("isKeywordPrefix(%j) is %s", (text, expected) => {
    expect(isKeywordPrefix(text)).toBe(expected);
  });

  it.each([
    ["JOHN", "", true],
    ["JOHN", undefined, true],
    ["JOHN", "Hello.", false],
    ["John", "", false],
    ["JOHN\tDOE", "", true],
    ["\tJOHN\t", "\t", true],
  ])("isLoneCueLine(%j, %j) is %s", (line, next, expected) => {
    expect(isLoneCueLine(line, next)).toBe(expected);
  });

  it.each([
    ["JOHN", true, true],
    ["JOHN", false, false],
    ["INT", true, false],
    ["@McCLANE", true, true],
    ["He runs.", true, false],
  ])("couldStartCue(%j, %s) is %s", (line, blank, expected) => {
    expect(couldStartCue(line, blank)).toBe(expected);
  });
});

describe("classifyDocument", () => {
  const cases: Array<[string, string[], number | null, LineKind[]]> = [
    ["lone capitals away from the cursor", ["", "JOHN", ""], null, ["empty", "action", "empty"]],
    ["cursor on the lone cue", ["", "JOHN", ""], 1, ["empty", "character", "empty"]],
    ["cursor on the blank line below", ["", "JOHN", ""], 2, ["empty", "character", "empty"]],
    ["cursor on a heading being typed", ["", "IN", ""], 1, ["empty", "action", "empty"]],
    ["one capital under the cursor", ["", "I", ""], 1, ["empty", "action", "empty"]],
    ["cue followed by text stays", ["He waits.", "HELLO", "World"], null, ["action", "character", "dialogue"]],
    ["capitals inside action", ["He waits.", "HELLO", ""], 1, ["action", "action", "empty"]],
    ["forced cue is never demoted", ["", "@JOHN", ""], null, ["empty", "character", "empty"]],
    ["demoted line is no cue for the next", ["", "THE END", "", "Hi."], null, ["empty", "action", "empty", "action"]],
    ["cue at the very end", ["", "JOHN"], null, ["empty", "action"]],
    ["forced heading after action", ["He sits.", ".HOUSE"], null, ["action", "action"]],
    ["cue at the very end, cursor on it", ["", "JOHN"], 1, ["empty", "character"]],
    ["a tab inside the lone cue under the cursor", ["", "JOHN\tDOE", ""], 1, ["empty", "character", "empty"]],
  ];

  it.each(cases)("%s", (_name, lines, cursor, expected) => {
    expect(classifyDocument(lines, cursor)).toEqual(expected);
  });
});
