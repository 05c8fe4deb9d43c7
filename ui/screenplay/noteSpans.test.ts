import { describe, expect, it } from "vitest";
import { CUT_LINE_TEXT, noteSpans, withoutNoteSpans } from "./noteSpans";

const CUT = CUT_LINE_TEXT;
/** What stays of a cut line's stand-in once its note is taken out: a line that prints nothing. */
const SEP = "\u2029";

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
    // A cut line's stand-in is a note of its own, and no note pairs across it.
    ["no note over a cut line", `a [[b\n${CUT}\nc]] d`, `a [[b\n${SEP}\nc]] d`],
    ["no note over two cut lines", `a [[b\n${CUT}\n${CUT}\nc]] d [[e]]`, `a [[b\n${SEP}\n${SEP}\nc]] d `],
    ["no note over a cut line after CRLF", `a [[b\r\n${CUT}\r\nc]] d`, `a [[b\r\n${SEP}\r\nc]] d`],
    ["a note closed above a cut line", `a [[b\nc]]\n${CUT}\nd`, `a \n${SEP}\nd`],
    ["a note opened below a cut line", `a [[b\n${CUT}\n[[c]] d`, `a [[b\n${SEP}\n d`],
    ["a closing pair below a cut line", `a\n${CUT}\nb ]] c`, `a\n${SEP}\nb ]] c`],
    ["a cut line at the end", `a [[b\n${CUT}`, `a [[b\n${SEP}`],
    ["the stand-in's form inside a line", `a [[b ${CUT} c`, "a  c"],
  ])("%s", (_name, text, expected) => {
    expect(withoutNoteSpans(text)).toBe(expected);
  });

  it("walks a text of unclosed openings once", () => {
    // Every paragraph opens a note that the one closing at the very end cannot close.
    const text = "[[a\n\n".repeat(200_000) + "]]";
    expect(noteSpans(text)).toEqual([]);
    const inLine = "x [[".repeat(200_000) + "\n\n]]";
    expect(noteSpans(inLine)).toEqual([]);
    // Every paragraph leaves a "[[" open over a cut line: only the cut lines' own notes are notes.
    const overCutLines = `x [[\n${CUT}\n`.repeat(200_000) + "]]";
    expect(noteSpans(overCutLines).length).toBe(200_000);
  });
});
