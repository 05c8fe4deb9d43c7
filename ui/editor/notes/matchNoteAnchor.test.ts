import { describe, expect, test } from "vitest";
import { clearTokenizerCache } from "../../screenplay/tokenizer";
import { anchorableLines } from "./anchorableLines";
import { anchorHash } from "./anchorText";
import { matchNoteAnchor, type NoteAnchor } from "./matchNoteAnchor";

const SCRIPT = [
  "INT. HOUSE - DAY",
  "",
  "She opens the door.",
  "",
  "JOHN",
  "(beat)",
  "Hello there.",
  "Is anyone home?",
  "",
  "[[check the door]]",
  "",
  "EXT. GARDEN - NIGHT",
  "",
  "!Rain falls.",
  "",
  "CUT TO:",
].join("\n");

const lineOf = (doc: string, anchor: NoteAnchor) => {
  const match = matchNoteAnchor(anchorableLines(doc), anchor);
  if (match?.charOffset === undefined) return undefined;
  return doc.slice(match.charOffset).split("\n")[0];
};

describe("anchorableLines", () => {
  test("numbers headings, action, speeches, notes and transitions, skipping cues and parentheticals", () => {
    expect(anchorableLines(SCRIPT).map(({ sceneNo, lineNo, text }) => [sceneNo, lineNo, text])).toEqual([
      [1, 1, "INT. HOUSE - DAY"],
      [1, 2, "She opens the door."],
      [1, 3, "Hello there.\nIs anyone home?"],
      [1, 4, "check the door"],
      [2, 1, "EXT. GARDEN - NIGHT"],
      [2, 2, "Rain falls."],
      [2, 3, "CUT TO:"],
    ]);
  });

  test("each line's offset is the start of the source line where its text begins", () => {
    const starts = anchorableLines(SCRIPT).map((line) => SCRIPT.slice(line.charOffset).split("\n")[0]);
    expect(starts).toEqual([
      "INT. HOUSE - DAY",
      "She opens the door.",
      "Hello there.",
      "[[check the door]]",
      "EXT. GARDEN - NIGHT",
      "!Rain falls.",
      "CUT TO:",
    ]);
  });
});

/** Blocks of a numbered heading, action, cue and speech. */
const numberedBlocks = (count: number) =>
  Array.from({ length: count }, (_, i) => `INT. ROOM ${i} - DAY #${i}#\n\nShe waits ${i}.\n\nJOHN\nHello ${i}.`).join("\n\n");

/**
 * Milliseconds for one run, the fastest of a few runs in a row (after the first, the parse takes the
 * text's pieces from its cache, as it does when notes are anchored again after a pause in typing).
 */
function fastestWarm(work: () => void, times: number): number {
  clearTokenizerCache();
  work();
  let best = Infinity;
  for (let run = 0; run < 3; run++) {
    const start = performance.now();
    for (let k = 0; k < times; k++) work();
    best = Math.min(best, (performance.now() - start) / times);
  }
  return best;
}

describe("anchorableLines on numbered headings", () => {
  test("finds every line, the numbered headings included", () => {
    const doc = numberedBlocks(40);
    const lines = anchorableLines(doc);
    expect(lines).toHaveLength(120);
    const starts = lines.map((line) => doc.slice(line.charOffset).split("\n")[0]);
    expect(starts.slice(0, 6)).toEqual(["INT. ROOM 0 - DAY #0#", "She waits 0.", "Hello 0.", "INT. ROOM 1 - DAY #1#", "She waits 1.", "Hello 1."]);
    expect(lines.every((line) => line.charOffset !== undefined)).toBe(true);
    expect(lineOf(doc, { id: "n", exact: "INT. ROOM 33 - DAY" })).toBe("INT. ROOM 33 - DAY #33#");
    expect(lineOf(doc, { id: "n", exact: "INT. ROOM 33 - DAY #33#" })).toBe("INT. ROOM 33 - DAY #33#");
  });

  test("a line that cannot be found leaves the lines after it findable", () => {
    // A note over two lines is one line of text that no source line spells; an action line keeps its number.
    const doc = "INT. A - DAY #1#\n\n[[call\nthe agent]]\n\nShe waits #2#\n\nHe runs.";
    const starts = anchorableLines(doc).map((line) => (line.charOffset === undefined ? null : doc.slice(line.charOffset).split("\n")[0]));
    expect(starts).toEqual(["INT. A - DAY #1#", null, "She waits #2#", "He runs."]);
  });

  // Many runs on purpose: the ratio of the fastest runs holds on a loaded machine, where the runs
  // themselves take many times longer than vitest's usual bound for a test.
  test("takes time in proportion to the text: four times the blocks within eight times the time", { timeout: 120_000 }, async () => {
    const small = numberedBlocks(500);
    const large = numberedBlocks(2000);
    // In turns, the fastest of each counted, so a busy moment on the machine weighs on neither; the small
    // text is run four times a turn, so both do the same amount of work between the collector's pauses.
    // Each turn lets the test runner's messages through, which a long synchronous loop would hold up.
    const ratio = async () => {
      let [smallTime, largeTime] = [Infinity, Infinity];
      for (let round = 0; round < 5; round++) {
        smallTime = Math.min(smallTime, fastestWarm(() => anchorableLines(small), 4));
        largeTime = Math.min(largeTime, fastestWarm(() => anchorableLines(large), 1));
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      console.log(`anchoring: ${smallTime.toFixed(1)} ms for 500 blocks, ${largeTime.toFixed(1)} ms for 2000`);
      return largeTime / smallTime;
    };
    // A search that goes back over the text takes about 16 times as long, a linear one 4 times plus what
    // the parse's garbage costs the larger text (a quiet run measured 5.1): the bound lies halfway between,
    // on a ratio scale. A loaded machine can stretch one measurement, so a few attempts are made.
    let best = Infinity;
    for (let attempt = 0; attempt < 3 && best >= 8; attempt++) best = Math.min(best, await ratio());
    expect(best).toBeLessThan(8);
  });
});

describe("matchNoteAnchor", () => {
  const moved = [
    "INT. CELLAR - NIGHT",
    "",
    "Water drips.",
    "",
    ...SCRIPT.split("\n").slice(0, 4),
  ].join("\n");

  test.each<[string, string, NoteAnchor, string | undefined]>([
    ["exact text", SCRIPT, { id: "n", exact: "She opens the door." }, "She opens the door."],
    ["exact text after its scene moved down", moved, { id: "n", exact: "She opens the door." }, "She opens the door."],
    ["different spacing and case", SCRIPT, { id: "n", exact: "She opens  the DOOR." }, "She opens the door."],
    ["a speech, on its first dialogue line", SCRIPT, { id: "n", exact: "Hello there. Is anyone home?" }, "Hello there."],
    ["only a hash", SCRIPT, { id: "n", normHash: anchorHash("rain falls.") }, "!Rain falls."],
    ["only a hash that no line has", SCRIPT, { id: "n", normHash: "00000000" }, undefined],
    ["a small edit, by fuzzy search: a line at 0.77", SCRIPT.replace("She opens the door.", "She opens the doors."), { id: "n", exact: "She opens the door slowly." }, "She opens the doors."],
    ["fuzzy: a line at 0.71 is too far", SCRIPT.replace("She opens the door.", "She opens the back door."), { id: "n", exact: "She opens the door slowly." }, undefined],
    ["a large edit loses the note", SCRIPT.replace("She opens the door.", "A cat sleeps on the sofa."), { id: "n", exact: "She opens the door." }, undefined],
    ["neither exact nor hash", SCRIPT, { id: "n", prefix: "HOUSE - DAY" }, undefined],
  ])("%s", (_name, doc, anchor, expected) => {
    expect(lineOf(doc, anchor)).toBe(expected);
  });

  test("the fuzzy threshold is reached at 0.75 and missed at 0.74", () => {
    const lines = (text: string) => [{ sceneNo: 1, lineNo: 1, text, charOffset: 0 }];
    expect(matchNoteAnchor(lines("abcdf"), { id: "n", exact: "abcde" })?.text).toBe("abcdf");
    expect(matchNoteAnchor(lines("abcdefghijkwxyz"), { id: "n", exact: "abcdefghijklmn" })).toBeUndefined();
  });

  const twice = [
    "INT. HOUSE - DAY",
    "",
    "The phone rings.",
    "",
    "She ignores it.",
    "",
    "Outside, a dog barks.",
    "",
    "She ignores it.",
    "",
    "The phone rings.",
  ].join("\n");

  test("the same sentence twice: the text before it picks the second", () => {
    const match = matchNoteAnchor(anchorableLines(twice), { id: "n", exact: "She ignores it.", prefix: "a dog barks." });
    expect(match?.charOffset).toBe(twice.lastIndexOf("She ignores it."));
  });

  test("the same sentence twice with context that fits both equally is unmatched", () => {
    const anchor = { id: "n", exact: "She ignores it.", prefix: "zzz", suffix: "qqq" };
    expect(matchNoteAnchor(anchorableLines(twice), anchor)).toBeUndefined();
    expect(matchNoteAnchor(anchorableLines(twice), { id: "n", exact: "She ignores it." })).toBeUndefined();
  });
});
