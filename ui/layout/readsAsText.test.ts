// Which shaped runs may leave their text to their glyphs: a reader that takes text out of the PDF reads
// each glyph through the characters it was put into the subset under, in the order shown.
import { describe, expect, it } from "vitest";
import type { FittedRun } from "./placeRun";
import { readsAsText, wordsCloseTogether } from "./shownGlyphs";
import { testGlyph } from "./testing/shapedGlyphs";

const glyphs = (...texts: string[]) => texts.map((text) => testGlyph(600, 1, { text, blank: text === " " }));
const fit = (shifts: number[] = [], rises: number[] = []): FittedRun => ({ scale: 100, offset: 0, shifts, rises, width: 0 });

describe("a run's glyphs say its text", () => {
  it.each<[string, string[], FittedRun, string, boolean, number?]>([
    ["a glyph a letter, the first moved right, gaps beside a blank", ["П", "р", " ", "и"], fit([-80, 0, -200, -150]), "Пр и", true],
    ["a gap inside a word", ["П", "р", "и"], fit([0, -120, 0]), "При", false],
    ["glyphs spaced alike by the character spacing, the blank narrower", ["你", "好", " ", "世"], fit([-100, -100, 0, -100]), "你好 世", true, -100],
    ["a gap inside a word beyond the character spacing", ["你", "好"], fit([-100, -150]), "你好", false, -100],
    ["a conjunct or ligature glyph of several letters", ["क्ष", "a"], fit(), "क्षa", true],
    ["a cluster's second glyph stands for nothing", ["कि", ""], fit(), "कि", false],
    ["the glyphs' letters in another order than the text", ["ि", "क"], fit(), "कि", false],
    ["a letter the glyphs leave out", ["a"], fit(), "ab", false],
    ["a glyph moved back over the one before", ["a", "b"], fit([0, 250]), "ab", false],
    ["a mark raised off the baseline", ["ก", "่"], fit([], [0, 1.5]), "ก่", false],
    ["a shift or rise too small to be written counts as none", ["a", "b"], fit([0, 0.0004], [0, 0.0004]), "ab", true],
    ["no glyphs", [], fit(), "", false],
  ])("%s", (_name, texts, fitted, text, reads, common = 0) => {
    expect(readsAsText(glyphs(...texts), fitted, text, common)).toBe(reads);
  });
});

describe("the words of a right to left run stand close enough to read as one line", () => {
  // Glyphs 600 units wide in a face of 1000 units an em; the shifts and the room in thousandths of an em.
  const run = (...texts: string[]) => texts.map((text) => testGlyph(text === " " ? 300 : 600, 1, { text, blank: text === " " }));
  it.each<[string, string[], FittedRun, boolean]>([
    ["a blank and half an em more", ["a", " ", "b"], fit([0, 0, -500]), true],
    ["a blank and more than half an em more", ["a", " ", "b"], fit([0, 0, -520]), false],
    ["two blanks, each with room after it", ["a", " ", " ", "b"], fit([0, 0, -150, -150]), false],
    ["the room narrowed by the run's scaling", ["a", " ", "b"], { ...fit([0, 0, -700]), scale: 80 }, true],
    ["blanks before the first word", [" ", " ", "a"], fit([0, -900, -900]), true],
    ["no blank", ["a", "b"], fit([0, -900]), true],
  ])("%s", (_name, texts, fitted, close) => {
    expect(wordsCloseTogether(run(...texts), fitted, 1000)).toBe(close);
  });
});
