import { ChangeSet, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { applyChanges, DocumentText, holdsText } from "./documentText";

describe("document text", () => {
  it("rebuilds the same string as joining the document's lines, change after change", () => {
    let seed = 7;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    const pieces = ["", "a", "\n", "INT. HOUSE - DAY\n\n", "é😀", "\n\n\n"];
    const kept = new DocumentText();
    let doc = Text.of(["Title: x", "", "JOHN", "Hi."]);
    for (let step = 0; step < 300; step++) {
      const ranges = [0, 1, 2].slice(0, 1 + next(3)).map(() => next(doc.length + 1)).sort((a, b) => a - b);
      const changes = ChangeSet.of(
        ranges.map((from, i) => ({
          from,
          to: Math.min(from + next(5), ranges[i + 1] ?? doc.length),
          insert: pieces[next(pieces.length)],
        })),
        doc.length,
      );
      const before = doc;
      doc = changes.apply(doc);
      expect(applyChanges(before.toString(), changes)).toBe(doc.toString());
      expect(kept.afterChange(before, changes, doc)).toBe(doc.toString());
    }
  });

  it("joins the lines again when it missed a version", () => {
    const kept = new DocumentText();
    const a = Text.of(["one"]);
    const change = ChangeSet.of({ from: 3, insert: "\ntwo" }, 3);
    expect(kept.afterChange(a, change, change.apply(a))).toBe("one\ntwo");
    const other = Text.of(["x"]);
    expect(kept.afterChange(other, ChangeSet.of({ from: 1, insert: "y" }, 1), Text.of(["xy"]))).toBe("xy");
  });
});

describe("a document holding a text", () => {
  const doc = Text.of(["INT. HOUSE - DAY", "", "JOHN", "Hi.", ""]);
  it.each([
    ["the same text", "INT. HOUSE - DAY\n\nJOHN\nHi.\n", true],
    ["one character differs", "INT. HOUSE - DAY\n\nJOHN\nHo.\n", false],
    ["a line break moved", "INT. HOUSE - DAY\n\nJOHN Hi.\n\n", false],
    ["shorter", "INT. HOUSE - DAY\n\nJOHN\nHi.", false],
    ["longer", "INT. HOUSE - DAY\n\nJOHN\nHi.\n\n", false],
  ])("%s", (_what, text, holds) => {
    expect(holdsText(doc, text)).toBe(holds);
  });
  it("an empty document holds the empty text only", () => {
    expect([holdsText(Text.empty, ""), holdsText(Text.empty, "\n")]).toEqual([true, false]);
  });
});
