import { Lexer, rules } from "fountain-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CUT_LINE_TEXT } from "./noteSpans";
import { parseScreenplay } from "./parse";
import { prepareForTokenizer } from "./prepare";
import { buildSceneList, scanSceneHeadings } from "./scenes";
import { mapTokenSourceLines } from "./sourceLines";
import { computeWriterStats } from "./writerStats";
import type { SceneEntry, ScriptToken } from "./types";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("prepareForTokenizer", () => {
  const cases: Array<[string, string[], string[]]> = [
    ["blank line after a heading followed by action", ["INT. KITCHEN - NIGHT", "She enters."], ["INT. KITCHEN - NIGHT", "", "She enters."]],
    // The added cue is dropped again after tokenizing: the parenthetical is a speech without a cue.
    ["a parenthetical under a heading opens a speech", ["INT. KITCHEN - NIGHT", "(beat)"], ["INT. KITCHEN - NIGHT", "", "@\uFDD3", "(beat)"]],
    ["blank line between a heading and a cue", ["INT. KITCHEN - NIGHT", "JOHN", "Hi."], ["INT. KITCHEN - NIGHT", "", "JOHN", "Hi."]],
    ["blank line between two headings", ["INT. A - DAY", "EXT. B - NIGHT"], ["INT. A - DAY", "", "EXT. B - NIGHT"]],
    ["blank line after a forced heading", [".CAFE", "She waits."], [".CAFE", "", "She waits."]],
    ["blank line before a heading under action", ["Light runs.", "INT. HOUSE - DAY"], ["Light runs.", "", "INT. HOUSE - DAY"]],
    ["nothing before a forced heading under action, which is action", ["Light runs.", ".HOUSE"], ["Light runs.", ".HOUSE"]],
    ["nothing before a line in capitals with nothing below", ["Light runs.", "BANG", "", "Dark."], ["Light runs.", "BANG", "", "Dark."]],
    ["blank line before a cue under a shout", ["BANG!", "JOHN", "Hi."], ["BANG!", "", "JOHN", "Hi."]],
    ["blank lines around a transition", ["She runs.", "CUT TO:", "Dark."], ["She runs.", "", "CUT TO:", "", "Dark."]],
    ["nothing before a heading inside a speech", ["JOHN", "Hi.", "INT. HOUSE - DAY", "Bye."], ["JOHN", "Hi.", "INT. HOUSE - DAY", "Bye."]],
    ["blank line before a cue under action", ["Mary waves.", "JOHN", "Hi."], ["Mary waves.", "", "JOHN", "Hi."]],
    ["nothing before shouted dialogue", ["JOHN", "(quietly)", "NO WAY!"], ["JOHN", "(quietly)", "NO WAY!"]],
    ["blank line before sung lines under action", ["She hums.", "~LA LA"], ["She hums.", "", "~LA LA"]],
    [
      "nothing inside a title page with indented values",
      ["Title:", "    THE NIGHT SHIFT", "Author: Jane Doe", "", "Mary waves.", "JOHN", "Hi."],
      ["Title:", "    THE NIGHT SHIFT", "Author: Jane Doe", "", "Mary waves.", "", "JOHN", "Hi."],
    ],
    [
      "the heading after a title page still gets its blank line",
      ["Title: Night", "INT. HOUSE - DAY", "She enters."],
      ["Title: Night", "INT. HOUSE - DAY", "", "She enters."],
    ],
    ["CRLF line breaks become LF", ["a", "b"].join("\r\n").split("\n"), ["a", "b"]],
    ["a lone CR is a line break", ["a\rb"], ["a", "b"]],
    ["separators inside a line are blanks", ["Title: a\u2028b\u2029"], ["Title: a b "]],
    [
      "title values below their key are indented, a key without one gets an empty value",
      ["Title:", "Night", "Contact:", "me@example.com", "+1 555", "Notes:", "Draft date: 1 May"],
      ["Title:", "   Night", "Contact:", "   me@example.com", "   +1 555", "Notes:\uFDD1", "Draft date: 1 May"],
    ],
    ["a note over lines is one piece, with nothing put before its lines", ["She waits.", "[[", "note", "]]"], ["She waits.", "[[\uFDD0note\uFDD0]]"]],
    // (The brackets that open and close no note are broken for the tokenizer.)
    ["a note never spans a blank line", ["a [[b", "", "c]]"], ["a [\uFDD4[b", "", "c]\uFDD4]"]],
    ["no blank line before a line without letters", ["She counts.", "1, 2, 3..."], ["She counts.", "1, 2, 3..."]],
    ["a section and a synopsis stand alone", ["# Act", "= Sum", "INT. A - DAY"], ["# Act", "", "= Sum", "", "INT. A - DAY"]],
    ["a page break under action stands alone", ["She waits.", "===", "She leaves."], ["She waits.", "", "===", "", "She leaves."]],
    ["a boneyard left open hides the rest", ["A.", "", "/* cut", "B."], ["A.", ""]],
    ["a line cut out as a boneyard is left out", ["/* cut */", "then."], ["then."]],
    ["boneyard marks inside action are its text", ["She exits. /* cut", "", "then. */"], ["She exits. /\uFDD4* cut", "", "then. *\uFDD4/"]],
    ["a line of blanks other than two spaces is an empty line", ["JOHN", "Hi.", " ", "MARY", "Hello."], ["JOHN", "Hi.", "", "MARY", "Hello."]],
    ["two spaces keep a speech only with more of it below", ["JOHN", "Hi.", "  ", "More.", "  ", ""], ["JOHN", "Hi.", "  ", "More.", "", ""]],
    ["a dual marker after a transition pairs with nothing", ["BOB", "Hi.", "", "CUT TO:", "", "ALICE ^", "Hello."], ["BOB", "Hi.", "", "CUT TO:", "", "@ALICE", "Hello."]],
    ["a dual marker right after a speech pairs", ["BOB", "Hi.", "", "ALICE ^", "Hello."], ["BOB", "Hi.", "", "ALICE ^", "Hello."]],
    ["a note opening a paragraph stands alone", ["[[TODO]]", "She leaves."], ["[[TODO]]", "", "She leaves."]],
    // The tokenizer takes minutes over thousands of parentheticals in one speech: a run of them far
    // longer than any speech is not given a cue.
    ["a speech without a cue of 200 lines gets one", Array(200).fill("(MORE)"), ["@\uFDD3", ...Array(200).fill("(MORE)")]],
    ["a run of 201 parentheticals gets none", Array(201).fill("(MORE)"), Array(201).fill("(MORE)")],
  ];

  it.each(cases)("%s", (_name, lines, expected) => {
    expect(prepareForTokenizer(lines.join("\n")).split("\n")).toEqual(expected);
  });

  it("shortens long runs of blanks to 32", () => {
    const prepared = prepareForTokenizer(`JOHN${" ".repeat(5000)}X\nHello.`);
    expect(prepared).toBe(`JOHN${" ".repeat(32)}X\nHello.`);
  });
});

describe("parseScreenplay", () => {
  it.each(["", "   \n\t\n"])("gives nothing for the blank text %j", (text) => {
    expect(parseScreenplay(text)).toEqual({ tokens: [], scenes: [], error: null });
  });

  it("recognises a heading written right above its action", () => {
    const { tokens } = parseScreenplay("INT. KITCHEN - NIGHT\nShe enters.");
    expect(tokens.map((t) => [t.type, t.text, t.source_line])).toEqual([
      ["scene_heading", "INT. KITCHEN - NIGHT", 0],
      ["action", "She enters.", 1],
    ]);
  });

  it("gives each of two equal headings its own line", () => {
    const { scenes } = parseScreenplay("INT. HALL - DAY\n\nHe waits.\n\nINT. HALL - DAY\n\nHe leaves.");
    expect(scenes.map((s) => [s.sceneNo, s.heading, s.lineNumber, s.anchor])).toEqual([
      [1, "INT. HALL - DAY", 1, "scene-1"],
      [2, "INT. HALL - DAY", 5, "scene-2"],
    ]);
  });

  it("lists a forced heading with the tokenizer's text and the line it stands on", () => {
    const { scenes } = parseScreenplay("He waits.\n\n.kitchen\n\nShe pours.");
    expect(scenes).toEqual([{ sceneNo: 1, heading: "kitchen", anchor: "scene-1", lineNumber: 3 }]);
  });

  it("reads a forced heading under action as the editor does: action", () => {
    const text = "INT. ATTIC - DAY\n\nHe runs.\n.HOUSE\n\nINT. CELLAR - NIGHT\n\nDark.";
    const { scenes, tokens } = parseScreenplay(text);
    expect(scenes.map((s) => [s.heading, s.lineNumber])).toEqual([
      ["INT. ATTIC - DAY", 1],
      ["INT. CELLAR - NIGHT", 6],
    ]);
    expect(tokens.find((t) => t.source_line === 2)).toMatchObject({ type: "action", text: "He runs.\n.HOUSE" });
  });

  // The stand-in of a cut line is what the page and the files read the paragraph by: it must hold one
  // line per cut line, and none of the marks the tokenizer was given.
  it.each<[string, string, string]>([
    ["in action", "She waits [[ open\n/* a */\n/* b\nc */\nShe goes.", `She waits [[ open\n${CUT_LINE_TEXT}\n${CUT_LINE_TEXT}\n${CUT_LINE_TEXT}\nShe goes.`],
    ["in a speech", "JOHN\nHi [[ open\n/* cut */\nBye.", `Hi [[ open\n${CUT_LINE_TEXT}\nBye.`],
    ["after a note", "She waits.\n[[note]]\n/* cut */\nShe goes.", `She waits.\n[[note]]\n${CUT_LINE_TEXT}\nShe goes.`],
    ["beside kept blank lines of a speech", "JOHN\nHi\n/* a */\n  \n/* b */\nBye.", `Hi\n${CUT_LINE_TEXT}\n\n${CUT_LINE_TEXT}\nBye.`],
  ])("writes each line cut out inside a paragraph %s as the cut line's stand-in", (_name, text, tokenText) => {
    const tokens = parseScreenplay(text).tokens.filter((t) => t.type === "action" || t.type === "dialogue");
    expect(tokens.map((t) => t.text)).toEqual([tokenText]);
    expect(tokenText).not.toMatch(/[\uFDD0-\uFDD7]/);
  });

  it("does not fail on a cue whose first line is sung", () => {
    const result = parseScreenplay("JOHN\n~Oh coffee\n~my friend\n\nMARY\n~La\nShe stops.");
    expect(result.error).toBeNull();
    expect(result.tokens.filter((t) => t.type !== "dialogue_begin" && t.type !== "dialogue_end")).toEqual([
      { type: "character", text: "JOHN", source_line: 0 },
      { type: "lyrics", text: "Oh coffee\nmy friend", source_line: 1 },
      { type: "character", text: "MARY", source_line: 4 },
      { type: "lyrics", text: "La", source_line: 5 },
      // The editor ends the speech at its sung lines.
      { type: "action", text: "She stops.", source_line: 6 },
    ]);
  });

  it("falls back to the classifier's tokens and scenes when the tokenizer throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(Lexer, "tokenize").mockImplementation(() => {
      throw new Error("Bad input\nPlease submit an issue to https://example.invalid/issues");
    });
    const result = parseScreenplay("INT. A - DAY\n\nJOHN\nHi.\n\nCUT TO:\n\nEXT. B - NIGHT\n~La la");
    expect(result.error).toBe("Bad input");
    expect(result.scenes.map((s) => [s.sceneNo, s.heading, s.lineNumber])).toEqual([
      [1, "INT. A - DAY", 1],
      [2, "EXT. B - NIGHT", 8],
    ]);
    expect(result.tokens.map((t) => [t.type, t.text, t.source_line, t.scene_no, t.line_no])).toEqual([
      ["scene_heading", "INT. A - DAY", 0, 1, 1],
      ["character", "JOHN", 2, 1, 2],
      ["dialogue", "Hi.", 3, 1, 3],
      ["transition", "CUT TO:", 5, 1, 4],
      ["scene_heading", "EXT. B - NIGHT", 7, 2, 1],
      ["lyrics", "La la", 8, 2, 2],
    ]);
    expect(result.tokens[3].transition).toBe("CUT TO:");
    expect(console.error).toHaveBeenCalledWith("writer: Failed to parse fountain document", "Bad input");
  });
});

describe("the tokenizer's cue rule on long lines", () => {
  // The library tries each block's first line as a cue, and its rule goes back over runs of "*", "_",
  // blanks (and digits at the line's start) from every place before them: 64 KB took minutes. Every
  // text the rule is given must open with a mark it refuses at once, or hold no long run in its first line.
  const REFUSED = /^\s*(?:\\@|[!.>~=#])/;
  const SHORT = 64;
  const reachOf = (text: string): number => {
    const firstLine = text.slice(0, (text.indexOf("\n") + 1 || text.length + 1) - 1);
    if (REFUSED.test(firstLine)) return 0;
    const runs = (firstLine.match(/[\s*_]+/g) ?? []).map((run) => run.length);
    return Math.max(/^[\s0-9_*]*/.exec(firstLine)![0].length, ...runs);
  };
  const size = 64 * 1024;
  const long = (piece: string) => piece.repeat(Math.ceil(size / piece.length));
  const markers = long("*_**_*");
  // Each shape with the tokens it reads as.
  const shapes: Array<[string, string, Array<[string, string]>]> = [
    ["unpaired emphasis markers", `${markers} word`, [["action", `${markers} word`]]],
    ["markers and blanks", `${long("_ * ")}x`, [["action", `${long("_ * ")}x`]]],
    ["indented markers over a second line", `   ${long("**_")} word\nShe waits.`, [["action", `   ${long("**_")} word\nShe waits.`]]],
    ["a bracket and markers", `[${markers} word`, [["action", `[${markers} word`]]],
    ["markers in a note", `[[${markers} word]]`, [["note", `${markers} word`]]],
    ["markers and blanks in a note", `[[${long("__ ")}]]`, [["note", long("__ ")]]],
  ];

  it.each(shapes)("%s reach it refused or short, and read as they did", (_name, text, expected) => {
    const reaches: number[] = [];
    const test = rules.dialogue.test.bind(rules.dialogue);
    vi.spyOn(rules.dialogue, "test").mockImplementation((input: string) => {
      reaches.push(reachOf(input));
      // Refused here, so that a long line fails the test at once instead of after minutes.
      if (reachOf(input) > SHORT) throw new Error("the cue rule was given a long line");
      return test(input);
    });
    const parsed = parseScreenplay(text);
    expect(reaches.length).toBeGreaterThan(0);
    expect(Math.max(...reaches)).toBeLessThanOrEqual(SHORT);
    expect(parsed.error).toBeNull();
    expect(parsed.tokens.map((token) => [token.type, token.text])).toEqual(expected);
  });
});

describe("mapTokenSourceLines", () => {
  it("matches through markup and boneyards and does not let a missing token shift the others", () => {
    const text = ["/* JOHN", "gone */", "**JOHN** ^", "Hi [[note]] there.", "", "> THE END <", "Lost line"].join("\n");
    const tokens: ScriptToken[] = [
      { type: "character", text: "JOHN" },
      { type: "dialogue", text: "Hi there." },
      { type: "action", text: "Never written" },
      { type: "centered", text: "THE END" },
      { type: "note", text: "note" },
    ];
    expect(mapTokenSourceLines(text, tokens).map((t) => t.source_line)).toEqual([2, 3, undefined, 5, undefined]);
  });

  it("finds lines far ahead and keeps searching forward", () => {
    const lines = [...Array.from({ length: 30 }, (_, i) => `Line ${i}.`), "Line 3."];
    const tokens: ScriptToken[] = [
      { type: "action", text: "Line 25." },
      { type: "action", text: "Line 3." },
      { type: "action", text: "Line 26.\nLine 27." },
    ];
    expect(mapTokenSourceLines(lines.join("\n"), tokens).map((t) => t.source_line)).toEqual([25, 30, undefined]);
  });
});

describe("buildSceneList", () => {
  const heading = (text: string, scene_no: number, source_line?: number): ScriptToken => ({
    type: "scene_heading",
    text,
    scene_no,
    source_line,
  });

  it.each<[string, ScriptToken[], Array<{ line: number; heading: string }>, Array<[number, string, number]>]>([
    [
      "an empty heading is named after its number",
      [heading("  ", 1)],
      [{ line: 3, heading: "" }],
      [[1, "Scene 1", 3]],
    ],
    [
      "a repeated scene number is listed once",
      [heading("A", 1), heading("A", 1)],
      [{ line: 2, heading: "A" }],
      [[1, "A", 2]],
    ],
    [
      "no scanned heading left: one past the last line",
      [heading("A", 1), heading("B", 2), heading("C", 3)],
      [{ line: 4, heading: "A" }],
      [
        [1, "A", 4],
        [2, "B", 5],
        [3, "C", 6],
      ],
    ],
  ])("%s", (_name, tokens, scanned, expected) => {
    expect(buildSceneList(tokens, scanned).map((s: SceneEntry) => [s.sceneNo, s.heading, s.lineNumber])).toEqual(
      expected,
    );
  });

  it("scans headings without forcing dot and scene number", () => {
    expect(scanSceneHeadings("\n.kitchen #12#\n\nINT. HALL - DAY")).toEqual([
      { line: 2, heading: "kitchen" },
      { line: 4, heading: "INT. HALL - DAY" },
    ]);
  });
});

describe("computeWriterStats", () => {
  const scenes: SceneEntry[] = [
    { sceneNo: 1, heading: "A", anchor: "scene-1", lineNumber: 1 },
    { sceneNo: 2, heading: "B", anchor: "scene-2", lineNumber: 3 },
  ];
  const text = "INT. A\nHe sits.\nINT. B\nShe runs away.";

  it.each<[string, number, number, number]>([
    ["start of the text", 0, 1, 1],
    ["very end of a line counts for that line", 6, 1, 1],
    ["just after the line break counts for the next line", 7, 2, 1],
    ["inside the second scene", 25, 4, 2],
    ["beyond the text", 999, 1, 1],
  ])("%s", (_name, cursor, line, scene) => {
    expect(computeWriterStats(text, cursor, scenes)).toEqual({
      totalLines: 4,
      currentLine: line,
      totalScenes: 2,
      currentScene: scene,
      charCount: text.length,
      wordCount: 9,
    });
  });

  it("has scene 0 without headings", () => {
    expect(computeWriterStats("Just action.", 3, [])).toMatchObject({ currentScene: 0, totalScenes: 0, wordCount: 2 });
  });
});
