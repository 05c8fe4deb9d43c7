import { describe, expect, it } from "vitest";
import { detectLineEnding, withLineEnding, withoutLineEnding } from "./lineEndings";

describe("detectLineEnding", () => {
  it.each([
    ["no text", "", "lf"],
    ["one line without a break", "FADE IN:", "lf"],
    ["LF only", "A\nB\n", "lf"],
    ["CRLF only", "A\r\nB\r\n", "crlf"],
    ["CRLF without a final break", "A\r\n\r\nB", "crlf"],
    ["CRLF with one LF", "A\r\nB\nC\r\n", "lf"],
    ["CRLF with a lone CR", "A\r\nB\rC\r\n", "lf"],
    ["a CR right before a CRLF", "A\r\r\nB", "lf"],
    ["CR only", "A\rB\r", "lf"],
    ["an LF as the very first character", "\nA\r\n", "lf"],
    ["CRLF as the very first characters", "\r\nA\r\n", "crlf"],
  ])("%s is %s", (_label, text, style) => {
    expect(detectLineEnding(text)).toBe(style);
  });
});

describe("withLineEnding / withoutLineEnding", () => {
  it.each([
    ["crlf", "A\nB\n\n", "A\r\nB\r\n\r\n"],
    ["crlf", "A\r\nB\n", "A\r\nB\r\n"], // a CRLF already there is not doubled
    ["crlf", "no break \u201cquoted\u201d  ", "no break \u201cquoted\u201d  "],
    ["lf", "A\r\nB\nC\r", "A\r\nB\nC\r"], // written as the editor gives it
  ] as const)("%s: %j is written as %j", (style, text, written) => {
    expect(withLineEnding(text, style)).toBe(written);
  });

  it.each([
    ["crlf", "Title: X\r\n\r\nINT. A \u2013 DAY  \r\n\tB\r\n", "Title: X\n\nINT. A \u2013 DAY  \n\tB\n"],
    ["lf", "A\r\nB\nC\r", "A\r\nB\nC\r"],
  ] as const)("%s: %j comes back to the editor's form and back again byte for byte", (style, onDisk, inEditor) => {
    expect(withoutLineEnding(onDisk, style)).toBe(inEditor);
    expect(withLineEnding(withoutLineEnding(onDisk, style), style)).toBe(onDisk);
  });
});
