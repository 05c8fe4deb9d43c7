import bidiFactory from "bidi-js";
import { describe, expect, it } from "vitest";
import { paragraphRightToLeft, readsWhollyRightToLeft } from "./bidiClasses";
import { columnsOfCodePoint } from "./columns";
import { bidiUnits, printedRuns, printedRunsInFull, printsNothing, type CharacterSource, type PrintedRun } from "./printedRuns";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

// The quick ways to a right-to-left line's runs checked against the full bidirectional algorithm.

const bidi = bidiFactory();

const isMark = (cp: number) => (cp >= 0x300 && cp < 0x370) || (cp >= 0x591 && cp <= 0x5c7) || (cp >= 0x64b && cp <= 0x65f);
// ASCII in the screenplay font (so blanks between fallback words join them), marks in face 1, the rest in face 0.
const withBlanksJoining = (cp: number): CharacterSource =>
  cp === 0x2603 ? "missing" : cp < 0x80 ? "screenplay" : isMark(cp) ? 1 : 0;
// The same with the blank in face 0: no run is ever joined over blanks.
const withBlanksInFace = (cp: number): CharacterSource => (cp === 0x20 ? 0 : withBlanksJoining(cp));

/**
 * A line's runs put together character by character from bidi-js's reordered indices and mirror map,
 * the plainest reading of the algorithm's result (no runs joined over blanks: see `withBlanksInFace`).
 */
function runsCharacterByCharacter(text: string, sourceOf: (cp: number) => CharacterSource): PrintedRun[] {
  const levels = bidi.getEmbeddingLevels(bidiUnits(text));
  const mirrored = bidi.getMirroredCharactersMap(text, levels.levels);
  const runs: PrintedRun[] = [];
  let open: PrintedRun | null = null;
  let shown: number[] = [];
  let cell = 0;
  const close = () => {
    if (open !== null) runs.push({ ...open, text: String.fromCodePoint(...(open.rtl ? shown.reverse() : shown)) });
    open = null;
  };
  for (const i of bidi.getReorderedIndices(text, levels)) {
    if (/[\udc00-\udfff]/.test(text[i]!) && /[\ud800-\udbff]/.test(text[i - 1] ?? "")) continue;
    const cp = mirrored.has(i) ? mirrored.get(i)!.codePointAt(0)! : text.codePointAt(i)!;
    const rtl = (levels.levels[i]! & 1) === 1;
    if (printsNothing(cp)) {
      if ((cp === 0x200c || cp === 0x200d) && open?.rtl === rtl && typeof open.source === "number") shown.push(cp);
      continue;
    }
    const source = sourceOf(cp);
    if (open === null || source === "missing" || open.source !== source || open.rtl !== rtl) {
      close();
      open = { source, text: "", rtl, cell, cells: 0 };
      shown = [];
    }
    const cells = source === "missing" ? Math.max(1, columnsOfCodePoint(cp)) : columnsOfCodePoint(cp);
    shown.push(cp);
    open.cells += cells;
    cell += cells;
  }
  close();
  return runs;
}

/** Whether bidi-js puts a text's first paragraph at level 1. */
const paragraphAtLevelOne = (text: string) => bidi.getEmbeddingLevels(bidiUnits(text)).paragraphs[0]?.level === 1;

/** Whether bidi-js puts every unit of a line at level 1. */
const allAtLevelOne = (text: string) => bidi.getEmbeddingLevels(bidiUnits(text)).levels.every((level) => level === 1);

const LINES: [string, string][] = [
  ["Hebrew", "שלום עולם"],
  ["Arabic", "مرحبا بالعالم"],
  ["Persian with a non-joiner", "می\u200cخواهم بروم"],
  ["pointed Hebrew", "בְּרֵאשִׁית בָּרָא אֱלֹהִים"],
  ["Arabic with vowel marks", "كَتَبَ الوَلَدُ"],
  ["brackets and quotes that mirror", "אמר (שלום) [עולם] {טוב} «כן» ‹לא› <ב>"],
  ["an unclosed bracket", "قال (مرحبا"],
  ["punctuation at both ends", "!שלום, עולם?"],
  ["dashes and dots at both ends", "- ...مرحبا. -"],
  ["trailing blanks", "שלום   "],
  ["leading blanks", "   שלום"],
  ["a tab", "שלום\tעולם"],
  ["separators and terminators", "שלום % + , / # ₪ עולם"],
  ["digits", "שלום 42 עולם"],
  ["a time", "בשעה 10:30."],
  ["Arabic-Indic digits", "مرحبا ١٢٣ بالعالم"],
  ["a number in brackets", "قال (42) مرحبا"],
  ["Latin words inside", "שלום Hello עולם"],
  ["a Latin word first", "Hello שלום (עולם)"],
  ["Hebrew and Arabic letters in a row before a number", "שלוםمرحبا 12"],
  ["paragraph separators", "שלום abc\u2029עולם 12\u001cdef"],
  ["a left-to-right mark", "שלום\u200e עולם"],
  ["a right-to-left mark before Latin", "\u200fhello."],
  ["an Arabic letter mark", "\u061cمرحبا"],
  ["an embedding", "\u202bשלום abc\u202c"],
  ["a left-to-right embedding", "שלום \u202aabc\u202c עולם"],
  ["an override", "\u202eשלום abc\u202c"],
  ["isolates", "שלום \u2066abc\u2069 עולם \u2067דג\u2069 \u2068x\u2069"],
  ["an unclosed isolate", "שלום \u2067עולם"],
  ["emoji", "א😀ב 😀"],
  ["letters of a right-to-left script beyond the first plane", "𐤀𐤁 שלום"],
  ["a left-to-right letter beyond the first plane", "א𝐀ב"],
  ["lone surrogates", "א\ud800ב \udc00ג"],
  ["a character no font has", "שלום ☃ עולם"],
  ["joiners at the edges", "\u200dشمس\u200c \u200dقمر\u200d"],
  ["a soft hyphen and a zero-width space", "של\u00adום\u200bעולם"],
  ["Hebrew marks only", "\u05b0\u05b4\u05bc"],
  ["Arabic marks only", "\u064b\u064c"],
  ["a right-to-left mark only", "\u200f"],
  ["one letter", "א"],
  ["a mirrored bracket alone with a letter", "(א"],
];

// Hebrew and Arabic letters weighted up, then marks, blanks, brackets, punctuation, numbers, Latin,
// controls, joiners and characters beyond the first plane.
const POOL = [
  ..."אבגדהוזחטיכלמנסעפצקרשתםןךابتثجحخدذرزسشصضطظعغفقكلمه",
  ..."אבגדהוזחטיכלמנסעפצקרשתםןךابتثجحخدذرزسشصضطظعغفقكلمه",
  ..."\u05b0\u05b4\u05bc\u05c1\u064b\u064e\u0651\u0301",
  ..."    \t",
  ..."()[]{}<>«»‹›“”\"'.,:;!?-–—%+/#$₪",
  ..."09١٥",
  ..."aZé",
  ..."\u200e\u200f\u061c\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
  ..."\u200c\u200d\u00ad\u200b\ufeff",
  "\u2029",
  "😀",
  "𐤀",
  "𝐀",
  "☃",
];
// Only what leaves a line wholly right to left.
const RIGHT_TO_LEFT_POOL = POOL.filter((ch) => !/[0-9١٥aZé\u200e\u202a-\u202e\u2066-\u2069\u2029𝐀]/u.test(ch));

function seeded(seed: number): () => number {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function randomLines(count: number, pool: string[], seed: number): string[] {
  const random = seeded(seed);
  const lines: string[] = [];
  for (let n = 0; n < count; n++) {
    const length = 1 + Math.floor(random() * 40);
    let line = "";
    for (let k = 0; k < length; k++) line += pool[Math.floor(random() * pool.length)]!;
    lines.push(line);
  }
  return lines;
}

const RANDOM = [...randomLines(1500, RIGHT_TO_LEFT_POOL, 1), ...randomLines(1500, POOL, 2)];

// Texts whose direction is decided past their first letter, or by none.
const PARAGRAPHS: [string, string, boolean][] = [
  ["a right-to-left isolate before a Latin word", "\u2067שלום\u2069 abc", false],
  ["a left-to-right isolate before a Hebrew word", "\u2066abc\u2069 שלום", true],
  ["an isolate left open", "\u2067שלום", false],
  ["a nested isolate", "\u2068\u2066a\u2069ש\u2069 abc שלום", false],
  ["a closing isolate with none open", "\u2069 مرحبا abc", true],
  ["a paragraph break before any letter", "12 \u2029שלום", false],
  ["a line break before any letter", "12\nمرحبا", false],
  ["numbers before an Arabic word", "١٢٣ 45 مرحبا abc", true],
  ["an embedding before a Hebrew word", "\u202aשלום abc\u202c", true],
  ["a right-to-left letter beyond the first plane first", "𐤀 abc", true],
  ["a left-to-right letter beyond the first plane first", "𝐀 שלום", false],
  ["Latin first", "abc שלום", false],
];

describe("a paragraph's direction, against the full algorithm", () => {
  it.each(PARAGRAPHS)("%s", (_name, text, rtl) => {
    expect(paragraphAtLevelOne(text)).toBe(rtl);
    expect(paragraphRightToLeft(text)).toBe(rtl);
  });
});

describe("a right-to-left line's runs, quick ways against the full algorithm", () => {
  it.each(LINES)("%s", (_name, text) => {
    for (const sourceOf of [withBlanksJoining, withBlanksInFace]) {
      expect(printedRuns(text, sourceOf)).toEqual(printedRunsInFull(text, sourceOf));
    }
    expect(printedRunsInFull(text, withBlanksInFace)).toEqual(runsCharacterByCharacter(text, withBlanksInFace));
    if (readsWhollyRightToLeft(text)) expect(allAtLevelOne(text)).toBe(true);
    expect(paragraphRightToLeft(text)).toBe(paragraphAtLevelOne(text));
  });

  it("gives the same runs for seeded random mixes", async () => {
    await runnerCaughtUp();
    let whollyRightToLeft = 0;
    for (const text of RANDOM) {
      for (const sourceOf of [withBlanksJoining, withBlanksInFace]) {
        expect(printedRuns(text, sourceOf), text).toEqual(printedRunsInFull(text, sourceOf));
      }
      expect(printedRunsInFull(text, withBlanksInFace), text).toEqual(runsCharacterByCharacter(text, withBlanksInFace));
      expect(paragraphRightToLeft(text), text).toBe(paragraphAtLevelOne(text));
      if (readsWhollyRightToLeft(text)) {
        whollyRightToLeft++;
        expect(allAtLevelOne(text), text).toBe(true);
      }
    }
    // Both ways are taken often enough to be tried.
    expect(whollyRightToLeft).toBeGreaterThan(1000);
    expect(whollyRightToLeft).toBeLessThan(RANDOM.length - 1000);
  });

  it("takes the quick way only for a line the algorithm puts wholly at the one right-to-left level", () => {
    const quick = LINES.filter(([, text]) => readsWhollyRightToLeft(text)).map(([name]) => name);
    expect(quick).toEqual([
      "Hebrew",
      "Arabic",
      "Persian with a non-joiner",
      "pointed Hebrew",
      "Arabic with vowel marks",
      "brackets and quotes that mirror",
      "an unclosed bracket",
      "punctuation at both ends",
      "dashes and dots at both ends",
      "trailing blanks",
      "leading blanks",
      "a tab",
      "separators and terminators",
      "an Arabic letter mark",
      "emoji",
      "letters of a right-to-left script beyond the first plane",
      "a character no font has",
      "joiners at the edges",
      "a soft hyphen and a zero-width space",
      "a right-to-left mark only",
      "one letter",
      "a mirrored bracket alone with a letter",
    ]);
  });
});
