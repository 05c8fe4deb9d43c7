import { describe, expect, it } from "vitest";
import { align, changesHeld, HELD_STEPS_PER_LINE, HELD_WORK_LIMIT, heldWithin, intern } from "./heldChanges";

const lines = (...items: string[]) => items.map((line) => `${line}\n`).join("");

const BASE = lines("INT. HOUSE - DAY", "", "Anna waits.", "", "ANNA", "Where is he?");
const MINE = lines("INT. HOUSE - DAY", "", "Anna waits.", "A's line.", "", "ANNA", "Where is he?");

describe("whether the website's text holds this computer's changes", () => {
  it.each([
    ["the late-stored push, then the other computer's line after it", BASE, MINE, MINE + "B's line.\n", "held"],
    ["the other computer's line between this computer's lines", lines("X"), lines("X", "A1", "A2"), lines("X", "A1", "B", "A2"), "held"],
    ["the same change made on both sides", BASE, MINE, MINE, "held"],
    ["the same change on both sides, and an edit elsewhere", BASE, MINE, MINE.replace("Where is he?", "Где он?"), "held"],
    ["this computer removed a line, the other computer added one", BASE, BASE.replace("Anna waits.\n", ""), BASE.replace("Anna waits.\n", "") + "B.\n", "held"],
    ["the website's text in other line breaks, with more in it", BASE, MINE, MINE.replaceAll("\n", "\r\n") + "彼の台詞。\r\n", "held"],
    ["the push never arrived, the other computer edited the older text", BASE, MINE, BASE + "B's line.\n", "notHeld"],
    ["the push never arrived, the website holds the older text", BASE, MINE, BASE, "notHeld"],
    ["a removal that never arrived", BASE, BASE.replace("Anna waits.\n", ""), BASE + "B.\n", "notHeld"],
    ["the other computer removed this computer's line afterwards", BASE, MINE, MINE.replace("A's line.\n", "") + "B's line.\n", "notHeld"],
    ["the other computer rewrote this computer's line", BASE, MINE, MINE.replace("A's line.", "A's line, rewritten."), "notHeld"],
    ["the other computer put back a line this computer removed", BASE, BASE.replace("Anna waits.\n", ""), BASE, "notHeld"],
    ["the other computer undid this computer's extra empty line", lines("A", "", "B"), lines("A", "", "", "B"), lines("A", "", "B", "C"), "notHeld"],
    ["this computer removed a line the other computer edited", "A\n", "", "A edited\n", "notHeld"],
    ["this computer moved a line next to one the other computer edited", "X\nY\n", "Y\nX\n", "X\nZ\n", "notHeld"],
    ["this computer removed a line the other computer edited, among empty lines", lines("A", "", "", "B"), lines("A", "", "B"), lines("A", "B's line.", "", "B"), "notHeld"],
    ["a line removed here comes back next to this computer's new line", BASE, BASE.replace("Anna waits.\n", "") + "A's line.\n", BASE.replace("Anna waits.\n", "") + "Anna waits.\nA's line.\n", "notHeld"],
    ["the other computer rewrote the empty line this computer added", lines("A", "B"), lines("A", "B", ""), lines("A", "B", "C"), "notHeld"],
    ["this computer moved a line, the other computer wrote on elsewhere", BASE, lines("INT. HOUSE - DAY", "", "", "ANNA", "Where is he?", "Anna waits."), lines("INT. HOUSE - DAY", "", "", "ANNA", "Where is he?", "Anna waits.") + "\nB's line.\n", "held"],
    ["this computer removed a line, the other computer edited the next but one", lines("A", "B", "C", "D"), lines("A", "C", "D"), lines("A", "C", "D edited"), "held"],
    // Repeated lines: an equal line elsewhere is not the one written here.
    ["a repeated line added here at the end, another added there in the middle", "A\nb\n", "A\nb\nA\n", "A\nA\nb\n", "notHeld"],
    [
      "\"(beat)\" added here after a line, another added there after the first \"(beat)\"",
      lines("JOHN", "(beat)", "Hi there.", "MARY", "Hello."),
      lines("JOHN", "(beat)", "Hi there.", "(beat)", "MARY", "Hello."),
      lines("JOHN", "(beat)", "(beat)", "Hi there.", "MARY", "Hello."),
      "notHeld",
    ],
    [
      "\"(beat)\" added here, kept there, and another added there further down",
      lines("JOHN", "(beat)", "Hi there.", "MARY", "Hello."),
      lines("JOHN", "(beat)", "Hi there.", "(beat)", "MARY", "Hello."),
      lines("JOHN", "(beat)", "Hi there.", "(beat)", "MARY", "(beat)", "Hello."),
      "held",
    ],
    ["an empty line added here, another added there elsewhere", lines("A", "", "B", "C"), lines("A", "", "", "B", "C"), lines("A", "", "B", "", "C"), "notHeld"],
    ["a cue repeated here, kept there with a line after it", lines("ANNA", "Yes.", "BOB", "No."), lines("ANNA", "Yes.", "BOB", "No.", "ANNA"), lines("ANNA", "Yes.", "BOB", "No.", "ANNA", "Why?"), "held"],
  ] as const)("%s", (_case, base, mine, theirs, expected) => {
    expect(changesHeld(base, mine, theirs)).toBe(expected);
  });

  it("stays within its work limit on a long script: equal starts and ends cost a step a line, past the limit it cannot tell", () => {
    const scene = (i: number) => lines(`INT. ROOM ${i} - DAY`, "", `Line ${i}.`, "");
    const long = Array.from({ length: 10_000 }, (_, i) => scene(i)).join("");
    const mine = long.replace("Line 5000.\n", "Line 5000.\nA's line.\n");
    const theirs = mine.replace("Line 7000.\n", "Line 7000.\nB's line.\n");
    expect(changesHeld(long, mine, theirs, 200)).toBe("held");
    expect(changesHeld(long, mine, long.replace("Line 7000.\n", "Line 7000.\nB's line.\n"), 200)).toBe("notHeld");
    const shuffled = Array.from({ length: 2_000 }, (_, i) => scene((i * 7919) % 2_000)).join("");
    const ordered = Array.from({ length: 2_000 }, (_, i) => scene(i)).join("");
    expect(changesHeld(ordered, ordered + "A.\n", shuffled, 10_000)).toBe("unknown");
  });
});

describe("the work the check does, counted", () => {
  const scene = (i: number) => [`INT. ROOM ${i} - DAY`, "", `Line ${i}.`, ""];

  /** Steps counted for ten lines rewritten here and ten written there, in a script of `count` scenes. */
  function steps(count: number) {
    const base = Array.from({ length: count }, (_, i) => scene(i)).flat();
    const mine = base.slice();
    for (let k = 0; k < 10; k += 1) mine.splice(Math.floor(((k + 0.5) * mine.length) / 10), 1, `Mine ${k}.`);
    const theirs = mine.slice();
    for (let k = 0; k < 10; k += 1) theirs.splice(Math.floor(((k + 0.25) * theirs.length) / 10), 0, `Theirs ${k}.`);
    const [b, m, t] = intern([base, mine, theirs]);
    const budget = { left: Number.MAX_SAFE_INTEGER };
    expect(heldWithin(b, m, t, budget)).toBe("held");
    return { used: Number.MAX_SAFE_INTEGER - budget.left, lines: b.length + m.length + t.length };
  }

  it("grows with the text's length alone, and within the steps each line is allowed", () => {
    const small = steps(1_000);
    const large = steps(16_000);
    expect(large.used / large.lines).toBeLessThanOrEqual((small.used / small.lines) * 1.01);
    expect(large.used).toBeLessThanOrEqual(HELD_WORK_LIMIT + HELD_STEPS_PER_LINE * large.lines);
  });

  it("stops within its budget and one comparison round past it on texts too different to compare", () => {
    const ordered = Array.from({ length: 5_000 }, (_, i) => scene(i)).flat();
    const shuffled = Array.from({ length: 5_000 }, (_, i) => scene((i * 7919) % 5_000)).flat();
    const [b, m, t] = intern([ordered, [...ordered, "A."], shuffled]);
    const lines = b.length + m.length + t.length;
    const allowed = HELD_WORK_LIMIT + HELD_STEPS_PER_LINE * lines;
    const budget = { left: allowed };
    expect(heldWithin(b, m, t, budget)).toBe("unknown");
    expect(-budget.left).toBeLessThanOrEqual(lines);
  });
});

describe("the line alignment under the check", () => {
  /** The length of a longest common subsequence, by the plain table. */
  function lcs(a: Int32Array, b: Int32Array): number {
    const row = new Array<number>(b.length + 1).fill(0);
    for (let i = 1; i <= a.length; i += 1) {
      let diagonal = 0;
      for (let j = 1; j <= b.length; j += 1) {
        const up = row[j];
        row[j] = a[i - 1] === b[j - 1] ? diagonal + 1 : Math.max(row[j], row[j - 1]);
        diagonal = up;
      }
    }
    return row[b.length];
  }

  it("keeps a longest run of shared lines, in order, for many small texts", () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 500; round += 1) {
      const a = Int32Array.from({ length: random(12) }, () => random(4));
      const b = Int32Array.from({ length: random(12) }, () => random(4));
      const result = align(a, b, { left: 1_000_000 })!;
      let kept = 0;
      let last = -1;
      for (let i = 0; i < a.length; i += 1) {
        const j = result.aToB[i];
        if (j < 0) continue;
        expect(j).toBeGreaterThan(last);
        expect(b[j]).toBe(a[i]);
        expect(result.bToA[j]).toBe(i);
        last = j;
        kept += 1;
      }
      expect(kept).toBe(lcs(a, b));
    }
  });
});
