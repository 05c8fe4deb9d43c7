import { describe, expect, it } from "vitest";
import type { Finding } from "./findingMarks";
import { batchOf, CheckedParagraphs, nextToCheck, paragraphsOf } from "./paragraphChecks";

const finding = (from: number, to: number, problem: string): Finding => ({
  from,
  to,
  kind: "Spelling",
  problem,
  message: "",
  sameButCase: false,
});

describe("paragraph checks", () => {
  it.each([
    ["one line", "A teh.", [[0, 6, "A teh."]]],
    ["blank and blanked lines part paragraphs", "One\ntwo\n\n    \nThree\n", [[0, 7, "One\ntwo"], [14, 19, "Three"]]],
    ["CRLF line ends stay with their lines", "One\r\n\r\nTwo\r\n", [[0, 4, "One\r"], [7, 11, "Two\r"]]],
    ["nothing to check", "\n   \n\n", []],
  ])("%s", (_name, masked, expected) => {
    const paragraphs = paragraphsOf(masked);
    expect(paragraphs.map((p) => [p.from, p.to, p.text])).toEqual(expected);
    for (const p of paragraphs) expect(masked.slice(p.from, p.to)).toBe(p.text);
  });

  it("keeps a batch's findings by paragraph text, so a paragraph that moved keeps them", () => {
    const [first, second] = paragraphsOf("A teh.\n\nA blorf and zorp.");
    const batch = batchOf([first, second]);
    expect(batch.text).toBe("A teh.\n\nA blorf and zorp.");
    const checked = new CheckedParagraphs();
    checked.store(batch, [finding(2, 5, "teh"), finding(10, 15, "blorf"), finding(20, 24, "zorp")]);
    const moved = paragraphsOf("New first line.\n\nA blorf and zorp.")[1];
    expect(checked.findingsOf(moved)?.map((f) => [f.from, f.to, f.problem])).toEqual([[19, 24, "blorf"], [29, 33, "zorp"]]);
    expect(checked.findingsOf(paragraphsOf("Unchecked.")[0])).toBeNull();
    checked.keepOnly([moved]);
    expect(checked.has(first)).toBe(false);
    expect(checked.has(moved)).toBe(true);
  });

  it("checks the paragraphs in view first, then the rest in slices of about a given size", () => {
    const paragraphs = paragraphsOf(["aaaa", "bbbb", "cccc", "dddd", "eeee"].join("\n\n"));
    const texts = (list: { text: string }[]) => list.map((p) => p.text);
    expect(texts(nextToCheck(paragraphs, [{ from: 13, to: 20 }], 8))).toEqual(["cccc", "dddd"]);
    expect(texts(nextToCheck(paragraphs, [], 8))).toEqual(["aaaa", "bbbb"]);
    expect(texts(nextToCheck(paragraphs.slice(3), [{ from: 0, to: 5 }], 2))).toEqual(["dddd"]);
  });
});
