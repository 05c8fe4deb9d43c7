import { describe, expect, it } from "vitest";
import { printedRuns, shownText, type CharacterSource } from "./printedRuns";

// The screenplay font has ASCII; face 0 has the rest, face 1 has combining marks; ☃ is in no font.
const sourceOf = (cp: number): CharacterSource =>
  cp === 0x2603 ? "missing" : cp < 0x80 ? "screenplay" : cp >= 0x300 && cp < 0x370 ? 1 : 0;

const summary = (text: string) =>
  printedRuns(text, sourceOf).map((r) => `${r.source}${r.rtl ? "<" : ""}@${r.cell}+${r.cells}:${shownText(r)}`);

describe("a printed line's runs", () => {
  it.each([
    ["Latin alone is one run", "INT. HOUSE", ["screenplay@0+10:INT. HOUSE"]],
    ["Cyrillic after Latin takes the cells after it", "INT. КУХНЯ - НОЧЬ", ["screenplay@0+5:INT. ", "0@5+5:КУХНЯ", "screenplay@10+3: - ", "0@13+4:НОЧЬ"]],
    ["zero-width and format characters print nothing and take no cell", "a\u200bb\ufeff\u200dc\u2060d\u00ad", ["screenplay@0+4:abcd"]],
    ["a combining mark sits after its letter, in no cell of its own", "e\u0301x", ["screenplay@0+1:e", "1@1+0:\u0301", "screenplay@1+1:x"]],
    ["wide characters take two cells each", "中文A", ["0@0+4:中文", "screenplay@4+1:A"]],
    ["each character no font has is a run of its own, one cell at least", "a☃☃b", ["screenplay@0+1:a", "missing@1+1:☃", "missing@2+1:☃", "screenplay@3+1:b"]],
    ["a Hebrew word in a Latin line shows right to left in its place", "Hi שלום!", ["screenplay@0+3:Hi ", "0<@3+4:םולש", "screenplay@7+1:!"]],
    ["words of one fallback face with blanks between are one run", "Да  нет Hi", ["0@0+7:Да  нет", "screenplay@7+3: Hi"]],
    ["three words and more, however many blanks", "a Да нет  да\u00a0x", ["screenplay@0+2:a ", "0@2+11:Да нет  да\u00a0", "screenplay@13+1:x"]],
    ["blanks holding a character that prints nothing still join", "Да \u200b нет", ["0@0+7:Да  нет"]],
    ["a joiner after the blanks is left out with them", "Да \u200dнет.", ["0@0+6:Да нет", "screenplay@6+1:."]],
    ["blanks before a character no font has stay in the screenplay font", "Да ☃ нет", ["0@0+2:Да", "screenplay@2+1: ", "missing@3+1:☃", "screenplay@4+1: ", "0@5+3:нет"]],
    ["blanks after a run of another face join nothing", "\u0301 Да", ["1@0+0:\u0301", "screenplay@0+1: ", "0@1+2:Да"]],
    ["text other than blanks between two words keeps them apart", "Да, нет", ["0@0+2:Да", "screenplay@2+2:, ", "0@4+3:нет"]],
    ["right to left too, the later word shown first", "אב גד.", ["screenplay<@0+1:.", "0<@1+5:דג בא"]],
    ["a blank between two fallback faces stays in the screenplay font", "Да \u0301", ["0@0+2:Да", "screenplay@2+1: ", "1@3+0:\u0301"]],
    ["a non-joiner stays in a fallback run for the shaper, in no cell", "بر\u200cد.", ["screenplay<@0+1:.", "0<@1+3:د\u200cرب"]],
    ["a right-to-left override steers the order but prints nothing", "\u202eab\u202c", ["screenplay<@0+2:ba"]],
  ])("%s", (_name, text, runs) => {
    expect(summary(text)).toEqual(runs);
  });

  it("shows a Hebrew line from right to left, its number still left to right", () => {
    const runs = printedRuns("שלום 42 עולם", sourceOf);
    expect(runs.map(shownText).join("")).toBe("םלוע 42 םולש");
    // The shaper is given each right-to-left word in logical order.
    expect(runs.filter((r) => r.source === 0).map((r) => [r.text, r.rtl])).toEqual([["עולם", true], ["שלום", true]]);
    expect(runs.at(-1)!.cell + runs.at(-1)!.cells).toBe(12);
  });

  it("keeps a character beyond the first plane whole, also right to left", () => {
    expect(summary("א😀ב")).toEqual(["0<@0+4:ב😀א"]);
  });

  it("shows a long right-to-left run whole from its end, a pair of surrogates kept in order and a lone one alone", () => {
    const run = { source: 0, text: "אב😀ג\ud800".repeat(3000), rtl: true, cell: 0, cells: 0 };
    expect(shownText(run)).toBe("\ud800ג😀בא".repeat(3000));
  });

  it("mirrors brackets inside a right-to-left stretch", () => {
    const shown = printedRuns("אב (גד) הו", sourceOf).map(shownText).join("");
    expect(shown).toBe("וה (דג) בא");
  });
});
