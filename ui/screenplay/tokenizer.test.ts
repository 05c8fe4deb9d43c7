import { describe, expect, it } from "vitest";
import fixture from "./fixtures/night-shift.fountain?raw";
import { parseScreenplay } from "./parse";
import { prepareForTokenizer } from "./prepare";
import { buildScriptStructure } from "./structure";
import {
  chunkOffsets,
  cleanTokenizerMessage,
  clearTokenizerCache,
  tokenizeChunked,
  tokenizerCacheSize,
  tokenizeWhole,
} from "./tokenizer";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

/** A seeded generator of whole numbers below n. */
function seeded(seed: number): (n: number) => number {
  return (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
}

/** Texts that stress the places where chunks may be cut: boneyards, blank-ish lines, CRs, title keys. */
const TRICKY = [
  fixture,
  "JOHN\nHi.\n\n\n\nMARY ^\nHo.\n\n\nBOB\nYo.\n\nALICE ^\nHey.",
  "A.\n\n/* gone\n\nINT. X - DAY\n\n*/\n\nB.\n\n  \n\nC.\n\nx /* y\n\nz */ w\n\nD.",
  "Title: T\n\nNotes: in action\n\nJOHN\nHi.\n\nDraft date: 2\n    later",
  "A\r\n\r\nB\rC\n\nD\n\n  \n\nE\n\n   \n\nF",
  "//* a */* b */\n\nJOHN\n~sing\n\n  \n\nMARY\n  \n~la",
];

describe("chunked tokenizing", () => {
  it.each(TRICKY.map((text, i) => [i, text] as const))("gives the whole-text result for text %i", (_i, text) => {
    for (const prepared of [text, prepareForTokenizer(text)]) {
      clearTokenizerCache();
      const whole = tokenizeWhole(prepared);
      expect(tokenizeChunked(prepared)).toEqual(whole);
      // Again from the cache.
      expect(tokenizeChunked(prepared)).toEqual(whole);
    }
  });

  it("gives the whole-text result on seeded mixes of awkward lines", async () => {
    await runnerCaughtUp();
    const pool = ["", "", "", "  ", "   ", "\t", "INT. HOUSE - DAY", ".kitchen", "JOHN", "MARY ^", "@bob", "(beat)",
      "Hello there.", "~la la", "CUT TO:", "> CENTER <", "> FADE", "# Act", "= syn", "===", "[[note]]", "/* bone", "*/",
      "x/*y*/z", "Title: X", "Notes: y", "    indented", "a\rb", "HELLO", "*bold*", "JOHN (V.O.)", "!FORCED"];
    const next = seeded(42);
    for (let round = 0; round < 300; round++) {
      const lines = Array.from({ length: 3 + next(60) }, () => pool[next(pool.length)]);
      const text = prepareForTokenizer(lines.join("\n"));
      expect(tokenizeChunked(text), JSON.stringify(text)).toEqual(tokenizeWhole(text));
    }
  });

  it("gives the whole-text result on seeded mixes of boneyards beside blank lines", async () => {
    await runnerCaughtUp();
    const pool = ["", "", "", "  ", "/* a", "*/", "b */", "/* c */", "x /* y", "z */ w", "*/ after", "  */", "/*/", "//* d */* e */",
      "JOHN", "MARY ^", "Hi.", "~la", "(beat)", "INT. A - DAY", "Action.", "===", "# s", "= y", "Title: T", "> C <"];
    const next = seeded(9);
    for (let round = 0; round < 500; round++) {
      const lines = Array.from({ length: 3 + next(50) }, () => pool[next(pool.length)]);
      const text = prepareForTokenizer(lines.join("\n"));
      clearTokenizerCache();
      expect(tokenizeChunked(text), JSON.stringify(text)).toEqual(tokenizeWhole(text));
    }
  });

  it("gives the whole-text result on generated scripts with title keys, boneyards, notes and blank lines", async () => {
    await runnerCaughtUp();
    // Title keys are the trap: a chunk that opens with one (once a boneyard before it is stripped) must not
    // read it as a title page, which only the text's start can open.
    const keys = ["Title", "Credit", "Author", "Authors", "Source", "Notes", "Draft date", "Date", "Contact", "Copyright", "Revision"];
    const next = seeded(2026);
    const pick = <T,>(list: readonly T[]) => list[next(list.length)];
    const titleKey = () => `${pick(keys)}: ${pick(["June 4. Time: 23:10.", "x", "", "Big *Fish*"])}`;
    const makers: Array<() => string[]> = [
      () => [""],
      () => ["", ""],
      () => [pick(["  ", " ", "\t", "   "])],
      () => [titleKey()],
      () => [titleKey(), "    indented value"],
      () => ["/* He hesitates. */", titleKey()],
      () => [pick(["/* cut", "/*"]), pick(["", "gone", "INT. X - DAY"]), pick(["*/", "still cut */"]), titleKey()],
      () => ["a /* b */ c", titleKey()],
      () => ["[[call the agent", pick(["", "about"]), "about the fee]]"],
      () => [`She waits. [[${pick(["note", "a\nb"])}]]`],
      () => [pick(["INT. POLICE LAB - NIGHT", ".CAFE", "EXT. B - DAY #4#"])],
      () => [pick(["JOHN", "MARY ^", "@bob"]), pick(["Hello.", "(beat)", "~la la"])],
      () => [pick(["The detective labels the evidence bag.", "He seals it.", "CUT TO:", "> END <", "# Act", "= syn", "==="])],
    ];
    for (let round = 0; round < 3000; round++) {
      const lines: string[] = [];
      for (let n = 1 + next(25); n > 0; n--) lines.push(...pick(makers)());
      const text = lines.join("\n");
      for (const prepared of [text, prepareForTokenizer(text)]) {
        if (round % 2 === 0) clearTokenizerCache();
        expect(tokenizeChunked(prepared), JSON.stringify(prepared)).toEqual(tokenizeWhole(prepared));
      }
    }
  });

  it.each([
    ["a title key after a stripped boneyard", "INT. POLICE LAB - NIGHT\n\nThe detective labels the evidence bag.\n\n/* He hesitates. */\nDate: June 4. Time: 23:10.\n\nHe seals it."],
    ["a vanishing key after a stripped boneyard", "She waits.\n\n/* cut\n*/\nNotes: call the agent\n\nHe runs."],
  ])("keeps %s in the script body", (_name, text) => {
    clearTokenizerCache();
    const { tokens } = parseScreenplay(text);
    expect(tokens.some((t) => t.is_title)).toBe(false);
    expect(buildScriptStructure(tokens).titlePage).toBeNull();
    const line = text.split("\n").find((l) => /^(Date|Notes):/.test(l));
    expect(tokens.filter((t) => t.type === "action").map((t) => t.text)).toContain(line);
  });

  it("cuts a long script with a boneyard beside every blank line into many chunks", () => {
    const text = Array.from({ length: 300 }, (_, i) => `She waits ${i}.\n\n/* cut ${i}\n\nstill cut */`).join("\n\n");
    expect(chunkOffsets(text).length).toBeGreaterThan(290);
    clearTokenizerCache();
    expect(tokenizeChunked(text)).toEqual(tokenizeWhole(text));
  });

  it("cuts a long script into many chunks and still gives the whole-text result", () => {
    const long = fixture + "\n\n" + Array.from({ length: 40 }, (_, i) => fixture.slice(fixture.indexOf("# ACT ONE")) + `\n\nScene ${i}.`).join("\n\n");
    const prepared = prepareForTokenizer(long);
    expect(chunkOffsets(prepared).length).toBeGreaterThan(400);
    clearTokenizerCache();
    expect(tokenizeChunked(prepared)).toEqual(tokenizeWhole(prepared));
  });

  it("reuses unchanged chunks after an edit and gives what a cold parse gives", () => {
    const edited = fixture.replace("The car passes the diner.", "The car stops at the diner.");
    expect(edited).not.toBe(fixture);
    parseScreenplay(fixture);
    const warm = parseScreenplay(edited);
    clearTokenizerCache();
    expect(warm).toEqual(parseScreenplay(edited));
  });

  it("keeps a bounded number of older chunks", () => {
    clearTokenizerCache();
    for (let round = 0; round < 30; round++) {
      parseScreenplay(Array.from({ length: 200 }, (_, i) => `Action ${round}-${i}.`).join("\n\n"));
    }
    expect(tokenizerCacheSize()).toBeLessThanOrEqual(200 + 2048);
  });

  it("carries no dual-dialogue state from one parse into the next", () => {
    const endsWithDual = "BOB\nHi.\n\nALICE ^\nHello.";
    const first = parseScreenplay(endsWithDual);
    parseScreenplay("JOHN ^\nYes.");
    expect(parseScreenplay(endsWithDual)).toEqual(first);
    expect(parseScreenplay("MARY\nNo.").tokens.some((t) => t.dual)).toBe(false);
  });

  it.each([
    ["Cannot read x\nPlease submit an issue to https://github.com/jonnygreenwald/fountain-js/issues", "Cannot read x"],
    ["plain", "plain"],
  ])("cleans the message %j", (message, expected) => {
    expect(cleanTokenizerMessage(message)).toBe(expected);
  });
});

describe("line breaks", () => {
  it("gives the same structure for CRLF and LF", () => {
    const lf = parseScreenplay(fixture);
    const crlf = parseScreenplay(fixture.replace(/\n/g, "\r\n"));
    expect(crlf).toEqual(lf);
    expect(buildScriptStructure(crlf.tokens)).toEqual(buildScriptStructure(lf.tokens));
  });
});

describe("hostile input", () => {
  // Each completes without throwing; how long it takes is the benchmark's business.
  it.each<[string, () => string]>([
    ["a line with thousands of blanks", () => `JOHN${" ".repeat(20000)}X\nHello.\n\n${" ".repeat(20000)}\n\nA${"\t ".repeat(9000)}b`],
    ["leading blanks on many lines", () => Array.from({ length: 200 }, () => `${" ".repeat(3000)}x`).join("\n")],
    ["a cue with an open parenthesis and plus", () => "@A+B(\nHello.\n\n@A+B(\n\nA+B(\n(x\nYes."],
    ["a cue followed directly by a lyrics line", () => "JOHN\n~La\n\nMARY ^\n~Li\n\n@BOB\n  \n~Lo"],
    ["a boneyard opener on every line, closed at the end", () => "/* x\n".repeat(5000) + "*/\n\nJOHN\nHi."],
  ])("%s", (_name, make) => {
    const result = parseScreenplay(make());
    expect(result.tokens.length).toBeGreaterThan(0);
    buildScriptStructure(result.tokens);
  });

  it("parses a 16 MiB script", { timeout: 120_000 }, () => {
    const body = fixture.slice(fixture.indexOf("# ACT ONE"));
    const copies = Math.ceil((16 * 1024 * 1024) / body.length);
    const text = fixture + "\n\n" + Array.from({ length: copies }, () => body).join("\n\n");
    const result = parseScreenplay(text);
    expect(result.error).toBeNull();
    expect(result.scenes.length).toBeGreaterThan(copies * 3);
    expect(result.scenes.at(-1)?.lineNumber).toBeGreaterThan(copies * 50);
  });
});
