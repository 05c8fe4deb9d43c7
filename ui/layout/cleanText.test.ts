import { describe, expect, it } from "vitest";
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
  ])("%j", (text, lines) => {
    expect(cleanLines(text).map((l) => [l.text, l.offset])).toEqual(lines);
  });
});
