// @vitest-environment node
// One reading of the text through the whole pipeline: the editor's line kinds, the structure, the page
// map and the PDF agree on line breaks and boneyards; and no text makes a stage take more than linear time.
import { afterAll, describe, expect, it } from "vitest";
import { buildBreakdown, buildSceneList, classifyDocument, parseScreenplay, splitLines, type ScriptToken } from "../screenplay";
import { layoutOfTokens } from "./sharedLayout";
import { pageMapOf } from "./pageMap";
import { printed, wordsOf } from "./testing/printed";
import { WorkMeter } from "./testing/workMeter";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

// Made before any test runs, so that the code it counts is compiled with its counters.
const meter = new WorkMeter();
afterAll(() => meter.stop());

interface Agreement {
  text: string;
  /** 1-based lines of the scenes. */
  scenes: number[];
  /** Source lines of the tokens that print, in order. */
  lines: number[];
  prints: string[];
  hidden?: string[];
}

const AGREEMENT: Record<string, Agreement> = {
  "headings apart by lone carriage returns": {
    text: "EXT. A - DAY\r\rEXT. B - NIGHT",
    scenes: [1, 3],
    lines: [0, 2],
    prints: ["EXT. A - DAY", "EXT. B - NIGHT"],
  },
  "CRLF, lone CR and LF in one text": {
    text: "INT. A - DAY\r\n\r\nShe waits.\r\rEXT. B - NIGHT\n\nHe runs.\r",
    scenes: [1, 5],
    lines: [0, 2, 4, 6],
    prints: ["INT. A - DAY", "She waits.", "EXT. B - NIGHT", "He runs."],
  },
  "a boneyard opened and never closed": {
    text: "/* draft\n\nINT. HOUSE - DAY\n\nShe waits.",
    scenes: [],
    lines: [],
    prints: [],
    hidden: ["draft", "HOUSE", "waits"],
  },
  "a boneyard opened under the script and never closed": {
    text: "INT. A - DAY\n\nShe waits.\n\n/* cut from here\n\nEXT. B - NIGHT\n\nHe runs.",
    scenes: [1],
    lines: [0, 2],
    prints: ["INT. A - DAY", "She waits."],
    hidden: ["cut", "EXT. B", "runs"],
  },
  "an opener inside a line that nothing closes is text": {
    text: "She exits. /* cut\n\nINT. HOUSE - DAY\n\nShe waits.",
    scenes: [3],
    lines: [0, 2, 4],
    prints: ["She exits. /* cut", "INT. HOUSE - DAY", "She waits."],
  },
  "a closed boneyard over blank lines": {
    text: "A.\n\n/* gone\n\nINT. X - DAY\n\n*/\n\nB.",
    scenes: [],
    lines: [0, 8],
    prints: ["A.", "B."],
    hidden: ["gone", "INT. X"],
  },
};

describe("one reading of line breaks and boneyards", { timeout: 60_000 }, () => {
  it.each(Object.entries(AGREEMENT))("%s", async (_name, c) => {
    const lines = splitLines(c.text);
    const kinds = classifyDocument(lines);
    const p = await printed(c.text);
    // The editor and the scene list.
    expect(p.parsed.scenes.map((s) => s.lineNumber)).toEqual(c.scenes);
    for (const line of c.scenes) expect(kinds[line - 1]).toBe("scene-heading");
    // The tokens that print, on lines the editor does not grey out.
    const located = p.parsed.tokens.filter((t) => t.text !== undefined && !t.type.startsWith("dialogue_"));
    expect(located.map((t) => t.source_line)).toEqual(c.lines);
    for (const line of c.lines) expect(kinds[line]).not.toBe("boneyard");
    // The page map covers the text's own lines and places every scene.
    expect(p.pageMap.linePages.length).toBeLessThanOrEqual(lines.length);
    expect(p.pageMap.linePages.length).toBe(c.lines.length > 0 ? Math.max(...c.lines) + 1 : 0);
    expect([...p.pageMap.scenePages.keys()]).toEqual(c.scenes.map((_, i) => i + 1));
    expect(p.pageMap.pageCount).toBe(p.pageCount);
    // The PDF.
    expect(p.words).toEqual(c.prints.flatMap(wordsOf));
    for (const text of c.hidden ?? []) expect(p.pages.join("\n")).not.toContain(text);
  });
});

/** Milliseconds a call takes. */
function timed(work: () => void): number {
  const start = performance.now();
  work();
  return performance.now() - start;
}

function analyse(text: string): void {
  const parsed = parseScreenplay(text);
  const pageMap = pageMapOf(parsed.tokens);
  buildBreakdown(parsed.tokens, { pageCount: pageMap.pageCount });
}

const KB = 1024;
const fill = (size: number, piece: (i: number) => string) => {
  let text = "";
  for (let i = 0; text.length < size; i++) text += piece(i);
  return text;
};

/**
 * How many times longer `work` takes than `reference` (ordinary work of the same size), both timed in
 * this process, in turns, so that a loaded or slow machine slows both alike. Each counts its fastest of
 * three runs, so a moment the machine took from one run decides nothing; the reference counts as at
 * least a few milliseconds, so that timer noise on tiny work cannot decide.
 */
function slowdown(work: () => void, reference: () => void): number {
  let [workTime, referenceTime] = [Infinity, Infinity];
  for (let turn = 0; turn < 3; turn++) {
    referenceTime = Math.min(referenceTime, timed(reference));
    workTime = Math.min(workTime, timed(work));
  }
  return workTime / Math.max(25, referenceTime);
}

// Each of these took seconds (or grew without bound) and now costs about what ordinary text of the same
// size costs; the guard is a ratio against that text, far above what the fixed code shows.
describe("no text freezes the page", { timeout: 120_000 }, () => {
  const rooms = (end: string) => fill(256 * KB, (i) => `INT. ROOM ${i} - DAY${end}${end}She waits.${end}${end}MARY${end}Hello.${end}${end}`);
  it.each<[string, () => void, () => void]>([
    ["a title value ending in a lone CR", () => analyse(`Title: ${"w".repeat(30)}\r`), () => analyse(`Title: ${"w".repeat(30)}\n`)],
    ["a title value ending in a line separator", () => analyse(`Title: ${"w".repeat(30)}\u2028`), () => analyse(`Title: ${"w".repeat(30)}\n`)],
    [
      "a title value ending in a paragraph separator",
      () => analyse(`Title: ${"w".repeat(30)}\u2029\nAuthor: x`),
      () => analyse(`Title: ${"w".repeat(30)}\n\nAuthor: x`),
    ],
    ["one line of unpaired emphasis markers", () => analyse(`INT. A - DAY\n\n${"*a ".repeat(22_000)}`), () => analyse(`INT. A - DAY\n\n${"xa ".repeat(22_000)}`)],
    ["one line of unclosed notes", () => analyse(`INT. A - DAY\n\n${"[[a ".repeat(64_000)}`), () => analyse(`INT. A - DAY\n\n${"xxa ".repeat(64_000)}`)],
    ["a script whose lines end in a lone CR", () => analyse(rooms("\r")), () => analyse(rooms("\n"))],
  ])("%s", async (_name, work, reference) => {
    await runnerCaughtUp();
    expect(slowdown(work, reference)).toBeLessThan(20);
  });

  it("reads a title value ending in a separator as the editor shows it", () => {
    const { tokens } = parseScreenplay(`Title: The long\u2028night\rAuthor: Jo\n\nShe waits.`);
    expect(tokens.map((t) => [t.type, t.text])).toEqual([
      ["title", "The long night"],
      ["author", "Jo"],
      ["action", "She waits."],
    ]);
  });

  /**
   * How many times the work of `work` is that of `quarter` (the same on a quarter of the input), counted
   * rather than timed: linear work is about 4 times as much, quadratic 16, whatever the machine is doing.
   */
  const growth = async (work: () => void, quarter: () => void) => {
    work(); // what the first run makes once (compiled patterns, tables) is no growth
    return (await meter.measure(work)) / (await meter.measure(quarter));
  };

  it("lists scenes the classifier does not see, in linear time", async () => {
    const count = 20_000;
    const tokens: ScriptToken[] = Array.from({ length: count }, (_, i) => ({
      type: "scene_heading",
      text: `EST BRIDGE ${i}`,
      scene_no: i + 1,
      source_line: i * 4,
    }));
    const scanned = Array.from({ length: count / 2 }, (_, i) => ({ line: i * 8 + 3, heading: `INT. ROOM ${i}` }));
    let scenes: ReturnType<typeof buildSceneList> = [];
    const quarter = () => buildSceneList(tokens.slice(0, count / 4), scanned.slice(0, count / 8));
    expect(await growth(() => (scenes = buildSceneList(tokens, scanned)), quarter)).toBeLessThan(10);
    expect(scenes.slice(0, 2).map((s) => s.lineNumber)).toEqual([1, 5]);
  });

  it("analyses a script with hundreds of speaking names in linear time", async () => {
    const text = fill(0, () => "") + Array.from({ length: 700 }, (_, i) => `PERSON ${i} (40s) waits.\n\nPERSON ${i}\nHello.\n\n`).join("");
    const parsed = parseScreenplay(text);
    const few = parseScreenplay(Array.from({ length: 175 }, (_, i) => `PERSON ${i} (40s) waits.\n\nPERSON ${i}\nHello.\n\n`).join(""));
    let breakdown: ReturnType<typeof buildBreakdown> | null = null;
    expect(await growth(() => (breakdown = buildBreakdown(parsed.tokens, {})), () => buildBreakdown(few.tokens, {}))).toBeLessThan(10);
    expect(breakdown!.characters).toHaveLength(700);
    expect(breakdown!.characters.find((c) => c.name === "PERSON 42")).toMatchObject({ intro: "40s", age: "40s" });
    expect(await growth(() => layoutOfTokens([...parsed.tokens]), () => layoutOfTokens([...few.tokens]))).toBeLessThan(10);
  });
});
