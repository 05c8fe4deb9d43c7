// @vitest-environment node
// A note does not continue over an empty line, in any stage: the editor, the spelling mask, the page and
// the Final Draft file read the same lines as notes.
import { describe, expect, it } from "vitest";
import { maskForProofreading } from "../editor/proofreading/screenplayMask";
import { fountainToFinalDraft } from "../formats/finalDraftWriter";
import { classifyDocument, splitLines } from "../screenplay";
import { printed, wordsOf } from "./testing/printed";

/** The texts of the Final Draft file's paragraphs. */
const paragraphsOf = (xml: string) =>
  [...xml.matchAll(/<Paragraph [^>]*>(.*?)<\/Paragraph>/gs)].map((m) => [...m[1].matchAll(/<Text[^>]*>(.*?)<\/Text>/gs)].map((t) => t[1]).join(""));

describe("notes and empty lines", { timeout: 60_000 }, () => {
  it.each<[string, string, string[], string[], string[]]>([
    // text, the editor's kinds, the lines the spelling engine sees, the printed lines (also the file's paragraphs)
    [
      "a note line whose brackets close only after an empty line",
      "She waits.\n\n[[call the agent\n\nabout the fee]]\n\nHe runs.",
      // A "[[" whose "]]" comes only after an empty line is text as typed, at the start of a line too.
      ["action", "empty", "action", "empty", "action", "empty", "action"],
      ["She waits.", "", "[[call the agent", "", "about the fee]]", "", "He runs."],
      ["She waits.", "[[call the agent", "about the fee]]", "He runs."],
    ],
    [
      "an opening inside a line that closes only after an empty line",
      "She says [[call the agent\n\nabout the fee]] now.",
      ["action", "empty", "action"],
      ["She says [[call the agent", "", "about the fee]] now."],
      ["She says [[call the agent", "about the fee]] now."],
    ],
    [
      "a note over lines with no empty line between",
      "She waits.\n[[call\nthe agent]]\nHe runs.",
      ["action", "note", "note", "action"],
      ["She waits.", "", "", "He runs."],
      ["She waits.\nHe runs."],
    ],
  ])("%s", async (_name, text, kinds, spelled, prints) => {
    expect(classifyDocument(splitLines(text))).toEqual(kinds);
    expect(maskForProofreading(text).split("\n").map((line) => line.trim())).toEqual(spelled);
    expect((await printed(text)).words).toEqual(prints.flatMap(wordsOf));
    const words = (lines: string[]) => lines.map((line) => wordsOf(line).join(" "));
    expect(words(paragraphsOf(fountainToFinalDraft(text).xml))).toEqual(words(prints));
  });

  it("keeps a line of blanks of a speech inside a note's brackets", async () => {
    // Two blanks keep the speech and the note going: a line of blanks is no empty line.
    const text = "JOHN\nHi [[call the agent\n  \nabout the fee]] there.";
    // (The line of blanks is the note's; the speech goes on after the note.)
    expect(classifyDocument(splitLines(text))).toEqual(["character", "dialogue", "note", "dialogue"]);
    expect((await printed(text)).words).toEqual(wordsOf("JOHN Hi there."));
    expect(paragraphsOf(fountainToFinalDraft(text).xml)).toEqual(["JOHN", "Hi  there."]);
  });
});
