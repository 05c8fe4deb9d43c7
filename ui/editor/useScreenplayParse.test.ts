import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CurrentElementFinder, currentElementOf } from "./currentElement";
import { pageMapCode } from "./pageMapLoading";
import { LongTaskHolds } from "../scheduling/longTaskHolds";
import { changedSpan } from "./screenplayAnalysis";
import {
  ELEMENT_LINES_PER_TASK,
  HEADING_REPARSE_DELAY_MS,
  PAUSE_PER_PARSE_TIME,
  useScreenplayParse,
  type ScreenplayParseOptions,
} from "./useScreenplayParse";

// How long each parse takes on the page's clock (a long script's parse holds the thread for seconds).
const parseCost = vi.hoisted(() => ({ ms: 0 }));
vi.mock("./screenplayAnalysis", async (importOriginal) => {
  const real = await importOriginal<typeof import("./screenplayAnalysis")>();
  return {
    ...real,
    analyseScreenplay: (...args: Parameters<typeof real.analyseScreenplay>) => {
      const at = performance.now();
      while (parseCost.ms > 0 && performance.now() - at < parseCost.ms) vi.advanceTimersByTime(parseCost.ms);
      return real.analyseScreenplay(...args);
    },
  };
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  parseCost.ms = 0;
  cleanup();
  vi.useRealTimers();
});

function mountParse(documentValue: string, options: Partial<ScreenplayParseOptions> = {}) {
  const parses = new Set<unknown>();
  const hook = renderHook((props: ScreenplayParseOptions) => useScreenplayParse(props), {
    initialProps: { documentValue, cursorPosition: 0, ...options },
  });
  const track = () => parses.add(hook.result.current.previewTokens);
  track();
  const setText = (text: string, extra: Partial<ScreenplayParseOptions> = {}) => {
    hook.rerender({ documentValue: text, cursorPosition: text.length, ...options, ...extra });
    track();
  };
  const wait = (ms: number) => {
    act(() => vi.advanceTimersByTime(ms));
    track();
  };
  return { hook, setText, wait, parseCount: () => parses.size };
}

const SCENE = "INT. KITCHEN - NIGHT\n\nJohn waits.\n";

describe("reparse scheduling", () => {
  it("typing with pauses shorter than the delay parses once, 2000 ms after the last key", () => {
    const { hook, setText, wait, parseCount } = mountParse(SCENE);
    const afterFirstParse = parseCount();
    let text = SCENE;
    for (let i = 0; i < 10; i++) {
      text += "x";
      setText(text);
      wait(1000);
    }
    expect(parseCount()).toBe(afterFirstParse);
    expect(hook.result.current.isParsing).toBe(true);
    wait(999);
    expect(hook.result.current.isParsing).toBe(true);
    wait(1);
    expect(parseCount()).toBe(afterFirstParse + 1);
    expect(hook.result.current.isParsing).toBe(false);
    setText(text + "y");
    expect(hook.result.current.isParsing).toBe(true);
  });

  it("text that reaches the hook after its keystroke: the pause counts from the key, the newest text is parsed", () => {
    let latest = { text: SCENE, changedAt: performance.now() };
    const type = (text: string) => (latest = { text, changedAt: performance.now() });
    const { hook, setText, wait, parseCount } = mountParse(SCENE, { latestText: () => latest });
    const afterFirstParse = parseCount();
    type(SCENE + "x");
    wait(16);
    setText(SCENE + "x"); // a frame after the key
    wait(1000);
    type(SCENE + "xy"); // not shown to the hook before the pause ends
    wait(999);
    expect(parseCount()).toBe(afterFirstParse);
    wait(1000);
    expect(parseCount()).toBe(afterFirstParse);
    wait(1);
    expect(parseCount()).toBe(afterFirstParse + 1);
    setText(SCENE + "xy");
    expect(hook.result.current.isParsing).toBe(false);
    expect(hook.result.current.scenes).toHaveLength(1);
  });

  it.each([
    ["the cursor still on the heading", ""],
    ["the writer gone on to the blank lines below it", "\n\n"],
  ])("a scene heading typed key by key is parsed once, %s, and listed 400 ms after the last key", (_, after) => {
    const { hook, setText, wait, parseCount } = mountParse(SCENE);
    const afterFirstParse = parseCount();
    let text = `${SCENE}\n`;
    for (const key of `EXT. GARDEN - DAY${after}`) {
      text += key;
      setText(text);
      wait(150);
    }
    expect(parseCount()).toBe(afterFirstParse);
    wait(HEADING_REPARSE_DELAY_MS - 151);
    expect([parseCount(), hook.result.current.scenes.length]).toEqual([afterFirstParse, 1]);
    wait(1);
    expect([parseCount(), hook.result.current.scenes.map((scene) => scene.heading)]).toEqual([afterFirstParse + 1, ["INT. KITCHEN - NIGHT", "EXT. GARDEN - DAY"]]);
  });

  it("a heading in a script whose parse is slow still waits as long as that parse took", () => {
    parseCost.ms = 900;
    const { setText, wait, parseCount } = mountParse(SCENE);
    const afterFirstParse = parseCount();
    setText(`${SCENE}\nEXT. GARDEN - DAY`);
    wait(899);
    expect(parseCount()).toBe(afterFirstParse);
    wait(1);
    expect(parseCount()).toBe(afterFirstParse + 1);
  });

  it.each([
    [1000, true],
    [999, false],
  ])("a paste of %i characters parses at once: %s", (length, atOnce) => {
    const { hook, setText } = mountParse(SCENE);
    setText(SCENE + "a".repeat(length));
    expect(hook.result.current.isParsing).toBe(!atOnce);
  });

  it("after a slow parse the next waits for a pause of several times its length, a large change too", () => {
    parseCost.ms = 3000;
    const { hook, setText, wait, parseCount } = mountParse(SCENE);
    const afterFirstParse = parseCount();
    const paced = PAUSE_PER_PARSE_TIME * 3000;
    setText(SCENE + "x");
    wait(paced - 1);
    expect(parseCount()).toBe(afterFirstParse);
    setText(SCENE + "x" + "a".repeat(5000)); // a paste: not at once either, and the pause starts again
    expect(hook.result.current.isParsing).toBe(true);
    wait(paced - 1);
    expect(parseCount()).toBe(afterFirstParse);
    wait(1);
    expect(parseCount()).toBe(afterFirstParse + 1);
    expect(hook.result.current.isParsing).toBe(false);

    // A fast parse brings back the usual pause.
    parseCost.ms = 0;
    setText(SCENE + "y");
    wait(paced);
    setText(SCENE + "yz");
    wait(2000);
    expect(hook.result.current.isParsing).toBe(false);
  });

  it("a long script put in whole is parsed once the editor has painted it, not in the task that put it there", () => {
    const { hook, setText, wait, parseCount } = mountParse(SCENE, { parseAfterPaintChars: 2000 });
    const afterFirstParse = parseCount();
    const opened = SCENE + "She waits by the door.\n\n".repeat(100);
    setText(opened);
    expect([parseCount(), hook.result.current.isParsing]).toEqual([afterFirstParse, true]);
    wait(1000);
    expect([parseCount(), hook.result.current.isParsing]).toEqual([afterFirstParse + 1, false]);
    // A paste into a shorter script is still parsed at once.
    setText(SCENE + "x".repeat(1500));
    expect(hook.result.current.isParsing).toBe(false);
  });

  it("a long script waits for a frame that comes late on a busy machine, and is parsed without one a second after", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    try {
      const { hook, setText } = mountParse(SCENE, { parseAfterPaintChars: 2000 });
      setText(SCENE + "She waits by the door.\n\n".repeat(100));
      // The rest of the task that put the text in, and the engine's way to its frame, take their time.
      act(() => vi.advanceTimersByTime(600));
      expect([frames.length > 0, hook.result.current.isParsing]).toEqual([true, true]);
      act(() => vi.advanceTimersByTime(1000));
      expect(hook.result.current.isParsing).toBe(false);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  // The parse of a long script holds the page for seconds: a recovery copy that is due goes first, both
  // after a large change and after a pause in typing; a short script's parse never waits.
  const LONG = SCENE + "She waits by the door.\n\n".repeat(100);
  it.each([
    ["a large change to a long script", SCENE, LONG, 1000, true],
    ["a line typed into a long script", LONG, LONG + "x", 2000, true],
    ["a line typed into a short script", SCENE, SCENE + "x", 2000, false],
  ])("%s waits for the holds on long tasks", async (_, before, after, pause, waits) => {
    const holds = new LongTaskHolds();
    const { hook, setText, wait } = mountParse(before, { parseAfterPaintChars: 2000, longTaskHolds: holds });
    wait(1000);
    const release = holds.hold();
    setText(after);
    wait(pause);
    expect(hook.result.current.isParsing).toBe(waits);
    await act(async () => release());
    expect(hook.result.current.isParsing).toBe(false);
  });

  it("outside the write mode every change parses at once", () => {
    const { hook, setText } = mountParse(SCENE, { immediate: true });
    setText(SCENE + "x");
    expect(hook.result.current.isParsing).toBe(false);
  });

  it("holds the initial tokens and scenes until the first parse, then selects the first scene", () => {
    const hook = renderHook(() =>
      useScreenplayParse({
        documentValue: "",
        cursorPosition: 0,
        initialScenes: [{ sceneNo: 7, heading: "X", anchor: "scene-7", lineNumber: 1 }],
      }),
    );
    expect(hook.result.current.scenes).toEqual([]);
    cleanup();
    const { hook: second } = mountParse(SCENE);
    expect(second.result.current.scenes.length).toBe(1);
    expect(second.result.current.selectedAnchor).toEqual({ scene_no: 1, line_no: 1 });
  });
});

describe("the page map's code, loaded on first use", () => {
  const PAGES = "INT. KITCHEN - NIGHT\n\n" + "John waits.\n\n".repeat(80);

  /** Page map code that loads when the test says: `arrive()` or `fail()` ends the pending load. */
  async function laterCode() {
    const real = await pageMapCode.load();
    let loaded: typeof real | null = null;
    let settle: { arrive(): void; fail(): void } = { arrive() {}, fail() {} };
    let loads = 0;
    const code = {
      loaded: () => loaded,
      load: () => {
        loads++;
        return new Promise<typeof real>((resolve, reject) => {
          settle = {
            arrive: () => resolve((loaded = real)),
            fail: () => reject(new Error("no chunk")),
          };
        });
      },
    };
    return { code, settle: () => settle, loads: () => loads };
  }

  it("the first parse waits for the code, then reads the newest text once, with its pages", async () => {
    const later = await laterCode();
    const { hook, setText } = mountParse(SCENE, { pageMapCode: later.code, immediate: true });
    setText(PAGES);
    expect(hook.result.current.isParsing).toBe(true);
    expect(hook.result.current.scenes).toEqual([]);
    expect(later.loads()).toBe(1);
    await act(async () => later.settle().arrive());
    expect(hook.result.current.isParsing).toBe(false); // the parse read the text typed while it waited
    expect(hook.result.current.scenes.map((scene) => scene.heading)).toEqual(["INT. KITCHEN - NIGHT"]);
    expect(hook.result.current.writerStats.pageCount).toBeGreaterThan(1);
    expect(later.loads()).toBe(1);
  });

  it("code that cannot load still gives the scenes, without pages, and is asked for again", async () => {
    const later = await laterCode();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { hook, setText } = mountParse(PAGES, { pageMapCode: later.code, immediate: true });
    await act(async () => later.settle().fail());
    expect(hook.result.current.scenes.length).toBe(1);
    expect(hook.result.current.writerStats.pageCount).toBe(0);
    expect(error).toHaveBeenCalled();
    setText(PAGES + "More.\n");
    expect(later.loads()).toBe(2);
    await act(async () => later.settle().arrive());
    expect(hook.result.current.writerStats.pageCount).toBeGreaterThan(1);
    error.mockRestore();
  });
});

describe("live figures", () => {
  it("the current element and line come from the live text without waiting for the parse", () => {
    const { hook, setText } = mountParse(SCENE);
    setText(SCENE + "\nJOHN");
    expect(hook.result.current.currentElementKind).toBe("character");
    expect(hook.result.current.currentElementType).toBe("character");
    expect(hook.result.current.currentLinePreview).toBe("JOHN");
    expect(hook.result.current.writerStats.currentLine).toBe(5);
  });

  it.each([
    ["INT. HOUSE - DAY", 3, "scene-heading", "INT. HOUSE - DAY"],
    ["\n\n", 1, "empty", ""],
    ["JOHN\nHello", 8, "dialogue", "Hello"],
    ["x".repeat(120), 5, "action", "x".repeat(100) + "…"],
    ["abc", 10, "action", ""],
  ] as const)("currentElementOf(%j, %i)", (text, cursor, kind, preview) => {
    expect(currentElementOf(text, cursor)).toEqual({ kind, titlePage: false, preview });
  });

  // The status bar names a title page's lines as the title page, and the script after it reads on as
  // after an empty line (an unindented value under a key written without one is the title page's).
  it.each([
    ["Title: X\nBOB\nHi.", 2, true],
    ["Contact:\n   555\nBOB\nHi.", 11, true],
    ["Notes:\nFINAL DRAFT\n\nShe waits.", 10, true],
    ["/* draft */\nTitle: X", 14, true],
    ["Contact:\n   555\nBOB\nHi.", 17, false],
    ["She waits.\nTitle: X", 15, false],
  ] as const)("currentElementOf(%j, %i) is on the title page: %s", (text, cursor, titlePage) => {
    expect(currentElementOf(text, cursor).titlePage).toBe(titlePage);
  });

  it("the remembering finder answers as the plain walk through a run of edits and cursor moves", () => {
    const lines: string[] = [];
    for (let i = 0; i < 600; i++) lines.push(["", "INT. HOUSE - DAY", "JOHN", "(beat)", "Hello.", "/* cut", "*/", "She runs."][i % 8]);
    let text = lines.join("\n");
    const finder = new CurrentElementFinder();
    let seed = 7;
    const random = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    for (let step = 0; step < 300; step++) {
      const at = random(text.length + 1);
      const edit = ["x", "\n", "\nJOHN\n", "/*", "", "(", "\n\n", "[[", "]]"][random(9)];
      const cut = random(3);
      text = text.slice(0, at) + edit + text.slice(at + cut);
      const cursor = random(text.length + 2);
      expect(finder.find(text, cursor)).toEqual(currentElementOf(text, cursor));
    }
  });

  it("a look read in parts gives the plain walk's answer, going on where the part before stopped", () => {
    const unit = ["INT. HOUSE - DAY", "", "She waits [[ a note", "that closes ]]", "", "JOHN", "Hello.", ""];
    const text = Array.from({ length: 5_000 }, (_, i) => unit[i % unit.length]).join("\n") + "\nBOB";
    const finder = new CurrentElementFinder();
    let parts = 0;
    let found: ReturnType<CurrentElementFinder["find"]> | null = null;
    while ((found = finder.find(text, text.length, 1_024)) === null) parts++;
    expect(parts).toBe(4); // 5,001 lines, 1,024 a part
    expect(found).toEqual(currentElementOf(text, text.length));
    expect(found.kind).toBe("character");
  });

  it("after a jump to the end of a long script, the element is there once the parts have been read", () => {
    const text = `${"She waits.\n\n".repeat(ELEMENT_LINES_PER_TASK * 2)}INT. HOUSE - DAY`;
    const { hook } = mountParse(text);
    expect(hook.result.current.currentElementKind).toBe("action");
    hook.rerender({ documentValue: text, cursorPosition: text.length });
    expect(hook.result.current.currentElementKind).toBe("action"); // the element before, while reading on
    for (let part = 0; part < 5; part++) act(() => vi.advanceTimersByTime(1)); // 65,537 lines
    expect(hook.result.current.currentElementKind).toBe("scene-heading");
    expect(hook.result.current.currentLinePreview).toBe("INT. HOUSE - DAY");
  });

  it("the remembering finder reads a note again when its \"]]\" comes or goes far below its \"[[\"", () => {
    // One paragraph longer than the finder's checkpoints are apart.
    const lines = Array.from({ length: 400 }, (_, i) => (i === 3 ? "She waits [[ a long note" : `Line ${i}.`));
    const finder = new CurrentElementFinder();
    const middle = (text: string) => text.indexOf("Line 200.");
    let text = lines.join("\n");
    expect(finder.find(text, middle(text)).kind).toBe("action");
    text = `${text}]]`;
    expect(finder.find(text, middle(text))).toEqual(currentElementOf(text, middle(text)));
    expect(finder.find(text, middle(text)).kind).toBe("note");
    text = `${text.slice(0, -2)}\n\n]]`;
    expect(finder.find(text, middle(text)).kind).toBe("action");
  });

  it.each([
    ["abc", "abc", 0],
    ["abc", "abXc", 1],
    ["hello world", "hello", 6],
    ["aaaa", "aa", 2],
    ["", "x".repeat(1000), 1000],
  ])("changedSpan(%j, %j) is %i", (a, b, span) => {
    expect(changedSpan(a, b)).toBe(span);
  });
});

describe("another script", () => {
  it("shows none of the scenes of the script before, from its first render until its own parse is there", () => {
    const renders: { text: string; scenes: string[]; characters: number }[] = [];
    const hook = renderHook(
      (props: ScreenplayParseOptions) => {
        const state = useScreenplayParse(props);
        renders.push({ text: props.documentValue, scenes: state.scenes.map((s) => s.heading), characters: state.breakdown.characters.length });
        return state;
      },
      { initialProps: { documentValue: SCENE + "\nJOHN\nHi.\n", cursorPosition: 0, documentKey: 1, parseAfterPaintChars: 10 } },
    );
    act(() => vi.advanceTimersByTime(5_000));
    expect(hook.result.current.scenes.map((s) => s.heading)).toEqual(["INT. KITCHEN - NIGHT"]);
    const next = "EXT. YARD - DAY\n\nRain.\n";
    renders.length = 0;
    // The long script's parse waits for the editor's paint: meanwhile its lists are empty.
    hook.rerender({ documentValue: next, cursorPosition: 0, documentKey: 2, parseAfterPaintChars: 10 });
    expect(renders.length).toBeGreaterThan(0);
    expect(renders.filter((r) => r.text === next && (r.scenes.includes("INT. KITCHEN - NIGHT") || r.characters > 0))).toEqual([]);
    act(() => vi.advanceTimersByTime(5_000));
    expect(hook.result.current.scenes.map((s) => s.heading)).toEqual(["EXT. YARD - DAY"]);
    // A copy of it opened next (the same text) shows the scenes of that parse.
    hook.rerender({ documentValue: next, cursorPosition: 0, documentKey: 3, parseAfterPaintChars: 10 });
    expect(hook.result.current.scenes.map((s) => s.heading)).toEqual(["EXT. YARD - DAY"]);
  });
});
