import { describe, expect, test } from "vitest";
import { maskForProofreading } from "./screenplayMask";

/** The words the engine gets to see, line by line. */
const seen = (text: string) => maskForProofreading(text).split("\n").map((line) => line.trim().replace(/\s+/g, " "));

describe("maskForProofreading", () => {
  test.each<[string, string, string[]]>([
    ["action stays", "I saw TEH cat.", ["I saw TEH cat."]],
    ["a cue is hidden, its dialogue is not", "\nJOHN\nI saw teh cat.", ["", "", "I saw teh cat."]],
    ["a note inside a line", "She waits [[fix teh pacing]] a beat.", ["She waits a beat."]],
    ["a note across lines", "Go [[one\nteh two]] now.", ["Go", "now."]],
    ["a note line", "[[teh note]]", [""]],
    ["a note never continues over an empty line", "[[call teh agent\n\nabout teh fee]]", ["[[call teh agent", "", "about teh fee]]"]],
    ["a note that closes lines below is skipped whole", "[[call teh agent\nabout teh fee]] now.", ["", "now."]],
    ["an unclosed note inside a line is text", "She waits [[teh\n\nOK]] then.\nGo [[x]] teh.", ["She waits [[teh", "", "OK]] then.", "Go teh."]],
    ["a note in the title page and one below", "Title: [[x]]\n\nGo [[teh]] now.", ["", "", "Go now."]],
    ["boneyard lines", "/* teh\ncut teh */\nKept.", ["", "", "Kept."]],
    ["emphasis markers", "**Bold** _under_ \\*star", ["Bold under star"]],
    ["forced markers", "!teh\n\n~la teh\n\n.FORCED\n\n>CENTER teh<", ["teh", "", "la teh", "", "FORCED", "", "CENTER teh"]],
    ["a title page up to the first blank line", "Title: Teh Night\nAuthor: Jo\n  Smith\n\nTeh end.", ["", "", "", "", "Teh end."]],
    ["a first line like a key hides its block", "FADE IN:\nteh line\n\nteh next", ["", "", "", "teh next"]],
    ["a first line that is no key closes the block", "Teh start\nAuthor: x", ["Teh start", "Author: x"]],
  ])("%s", (_name, text, expected) => {
    expect(seen(text)).toEqual(expected);
  });

  test("length and line breaks are kept, so offsets match the editor's text", () => {
    const text = "Title: X\r\n\r\nINT. HOUSE\r\n\r\nJOHN\r\n!teh [[a\r\nb]] *x*\r\n";
    const masked = maskForProofreading(text);
    expect(masked.length).toBe(text.length);
    expect([...masked].map((ch, i) => (ch === "\r" || ch === "\n" ? i : -1)).filter((i) => i >= 0)).toEqual(
      [...text].map((ch, i) => (ch === "\r" || ch === "\n" ? i : -1)).filter((i) => i >= 0),
    );
    expect(masked.indexOf("teh")).toBe(text.indexOf("teh"));
  });
});
