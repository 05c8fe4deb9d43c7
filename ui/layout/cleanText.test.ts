import { describe, expect, it } from "vitest";
import { CUT_LINE_TEXT } from "../screenplay/noteSpans";
import { cleanLines, removeEmphasis } from "./cleanText";

describe("emphasis clean-up", () => {
  it.each([
    ["***bold italic*** and **bold**", "bold italic and bold"],
    ["**nested *italic* inside**", "nested italic inside"],
    ["_underlined words_", "underlined words"],
    ["snake_case_name stays", "snake_case_name stays"],
    ["a lone * star", "a lone * star"],
    ["**unequal*", "**unequal*"],
    ["5 * 3 * 2", "5 * 3 * 2"],
    ["\\*escaped\\* and \\_this\\_", "*escaped* and _this_"],
    ["a back\\slash stays", "a back\\slash stays"],
    ["*a *b *c", "*a *b *c"],
    ["a*b*c", "abc"],
    ["*one* *two* **three** *", "one two three *"],
  ])("%j → %j", (text, printed) => {
    expect(removeEmphasis(text)).toBe(printed);
  });
});

describe("note clean-up", () => {
  it.each([
    ["one [[a\nb]]\ntwo", [["one ", 0], ["two", 2]]],
    ["a [[x]] b [[y]] c", [["a  b  c", 0]]],
    ["open [[ here\nnext", [["open [[ here", 0], ["next", 1]]],
    ["crlf\r\nline", [["crlf", 0], ["line", 1]]],
    ["a line that held only notes goes\n[[x]]\nnext", [["a line that held only notes goes", 0], ["next", 2]]],
    ["[[\nnote\n]]\nafter", [["after", 3]]],
    ["  \nblank as written stays", [["  ", 0], ["blank as written stays", 1]]],
    ["*over\ntwo lines*", [["over", 0], ["two lines", 1]]],
    ["**bold [[x\ny]] over** a note", [["bold  over a note", 0]]],
    ["a lone *\nstays", [["a lone *", 0], ["stays", 1]]],
    [`many ${"[[a ".repeat(3)}`, [[`many ${"[[a ".repeat(3)}`, 0]]],
    // Cut lines take no room and keep the lines below in their places; a "[[" above them stays text.
    [`open [[ here\n${CUT_LINE_TEXT}\n${CUT_LINE_TEXT}\nnext`, [["open [[ here", 0], ["next", 3]]],
    [`open [[ here\n${CUT_LINE_TEXT}\nnext ]] there`, [["open [[ here", 0], ["next ]] there", 2]]],
    [`*open [[ here\n${CUT_LINE_TEXT}\nnext*`, [["open [[ here", 0], ["next", 2]]],
  ])("%j", (text, lines) => {
    expect(cleanLines(text).map((l) => [l.text, l.offset])).toEqual(lines);
  });
});
