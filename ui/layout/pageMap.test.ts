import { describe, expect, it } from "vitest";
import { parseScreenplay } from "./model";
import { pageAtLine, pageMapOf } from "./pageMap";
import { layoutOfTokens } from "./sharedLayout";

describe("page map", () => {
  // Title page (lines 0-1), a heading on line 2, then 60 one-line paragraphs: lines 4, 6, … 122.
  const lines = ["Title: Map", "", "INT. HALL - DAY", ""];
  for (let i = 0; i < 60; i++) lines.push(`Paragraph ${i}.`, "");
  lines.push("EXT. YARD - NIGHT", "", "The end.");
  const map = pageMapOf(parseScreenplay(lines.join("\n")).tokens);

  it("counts from the one layout the read view and the export of the same parse show", () => {
    const { tokens } = parseScreenplay(lines.join("\n"));
    const counted = pageMapOf(tokens);
    const shown = layoutOfTokens(tokens);
    expect(layoutOfTokens(tokens)).toBe(shown);
    expect(shown.pages[0].kind).toBe("title");
    expect([counted.pageCount, counted.scenePages]).toEqual([shown.pageCount, shown.scenePages]);
    // Another parse (another token list) is laid out on its own.
    expect(layoutOfTokens([...tokens])).not.toBe(shown);
  });

  it("counts body pages without the title page and gives each scene its page", () => {
    // The heading and 27 paragraphs fill page 1 (line 0, then every other line up to 54).
    expect(map.pageCount).toBe(3);
    expect([...map.scenePages]).toEqual([[1, 1], [2, 3]]);
  });

  it.each([
    ["a line before the first laid-out line takes its page", 0, 1],
    ["the heading", 2, 1],
    ["a blank line takes the page of the line before it", 5, 1],
    ["the first paragraph of page 2", 4 + 2 * 27, 2],
    ["a line past the end is clamped to the last", 10_000, 3],
  ])("%s", (_name, line, page) => {
    expect(pageAtLine(map.linePages, line)).toBe(page);
  });

  it("has no pages for an empty script", () => {
    const empty = pageMapOf(parseScreenplay("").tokens);
    expect([empty.pageCount, empty.linePages, pageAtLine(empty.linePages, 3)]).toEqual([0, [], null]);
  });
});
