import { describe, expect, it } from "vitest";
import { noteSpans, withoutNoteSpans } from "./noteSpans";

describe("noteSpans", () => {
  it.each<[string, string, string]>([
    ["a note inside a line", "a [[b]] c", "a  c"],
    ["a note over lines", "a [[b\nc]] d", "a  d"],
    ["no note over an empty line", "a [[b\n\nc]] d", "a [[b\n\nc]] d"],
    ["a note over Fountain's two spaces", "a [[b\n  \nc]] d", "a  d"],
    ["no note over another line of blanks", "a [[b\n \t\nc]] d", "a [[b\n \t\nc]] d"],
    ["no note over three blanks", "a [[b\n   \nc]] d", "a [[b\n   \nc]] d"],
    ["a later note in the next paragraph", "a [[b\n\nc [[d]] e", "a [[b\n\nc  e"],
    ["each opening takes the first closing", "[[a [[b]] c]]", " c]]"],
    ["an opening never closed", "a [[b", "a [[b"],
    ["CRLF line breaks", "a [[b\r\n\r\nc]] d [[e]]", "a [[b\r\n\r\nc]] d "],
    ["lone CR line breaks", "a [[b\r\rc]] d [[e\rf]]", "a [[b\r\rc]] d "],
    ["one CRLF is no empty line", "a [[b\r\nc]] d", "a  d"],
  ])("%s", (_name, text, expected) => {
    expect(withoutNoteSpans(text)).toBe(expected);
  });

  it("walks a text of unclosed openings once", () => {
    // Every paragraph opens a note that the one closing at the very end cannot close.
    const text = "[[a\n\n".repeat(200_000) + "]]";
    expect(noteSpans(text)).toEqual([]);
    const inLine = "x [[".repeat(200_000) + "\n\n]]";
    expect(noteSpans(inLine)).toEqual([]);
  });
});
