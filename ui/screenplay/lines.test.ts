import { describe, expect, it } from "vitest";
import { splitLines, TextLines } from "./lines";

describe("TextLines", () => {
  it("reads the lines splitLines cuts, at every kind and mix of line break", () => {
    const pieces = ["", "a", "bc", " ", "\n", "\r", "\r\n", "\n\r", "\r\r\n", "\u2028"];
    let seed = 11;
    const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    const texts = ["", "\n", "\r", "\r\n", "a", "a\n", "\na", "a\r\nb\rc\nd", "\r\n\r\n"];
    for (let round = 0; round < 500; round++) texts.push(Array.from({ length: next(12) }, () => pieces[next(pieces.length)]).join(""));
    for (const text of texts) {
      const expected = splitLines(text);
      const lines = new TextLines(text);
      expect(lines.length, JSON.stringify(text)).toBe(expected.length);
      expect(Array.from({ length: lines.length }, (_, i) => lines.at(i)), JSON.stringify(text)).toEqual(expected);
      expect([lines.at(-1), lines.at(lines.length)]).toEqual([undefined, undefined]);
    }
  });
});
