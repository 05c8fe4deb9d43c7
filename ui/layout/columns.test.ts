import { describe, expect, it } from "vitest";
import { columnCount, columnsOfCodePoint } from "./columns";

describe("columnsOfCodePoint", () => {
  it.each<[name: string, chars: string, cells: 0 | 1 | 2]>([
    ["Latin, Greek, Cyrillic, Hebrew, Arabic and Devanagari letters", "aZé\u00a0ßΩЯשعक", 1],
    ["punctuation and symbols of one cell", "—…“€½", 1],
    ["ideographs, kana, hangul and fullwidth forms", "日本語あアン한글\u3000、。ＡＢ１", 2],
    ["ideographs beyond the first plane and wide emoji", "\u{20000}\u{2a6d6}😀🚀", 2],
    ["combining marks", "\u0301\u0308\u0951\u064b\u20dd", 0],
    ["zero-width and format characters", "\u00ad\u200b\u200c\u200d\u200e\u200f\u2060\ufeff", 0],
    ["bidirectional controls and variation selectors", "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\ufe0f\u{e0100}", 0],
  ])("%s", (_name, chars, cells) => {
    const wrong = [...chars].filter((c) => columnsOfCodePoint(c.codePointAt(0)!) !== cells);
    expect(wrong).toEqual([]);
  });
});

describe("columnCount", () => {
  it.each<[text: string, cells: number]>([
    ["", 0],
    ["INT. LIGHTHOUSE - NIGHT", 23],
    ["灯台守", 6],
    ["e\u0301te\u0301", 3],
    ["\u200fשלום\u200e", 4],
    ["MEI (灯台)", 10],
    ["😀 ok", 5],
    ["\u{1d400}\u{1d401}", 2],
  ])("%j takes %i cells", (text, cells) => {
    expect(columnCount(text)).toBe(cells);
  });
});
