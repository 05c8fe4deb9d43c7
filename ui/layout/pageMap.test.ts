import { describe, expect, it } from "vitest";
import { parseScreenplay } from "./model";
import { countedPageMap, pageAtLine, pageMapOf, pageMapOfLayout } from "./pageMap";
import { layoutOfTokens } from "./sharedLayout";
import { generateScript } from "./testing/generateScript";
import { generateRichScript } from "./testing/richScript";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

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

describe("page map of a script too long for its layout to be kept", () => {
  it.each([
    ["a generated script", () => generateScript(40).text],
    ["a script with every kind of element", () => generateRichScript(30).text],
    ["page breaks, dual dialogue and a speech over a page end", () =>
      ["INT. A - DAY", "", "===", "", "BOB", "Hi.", "", "ANN ^", "Yo.", "", "===", "", "CARL", ...Array(80).fill("Words go on."), "", "The end."].join("\n")],
  ])("counts the same pages as the layout's printed lines: %s", (_name, text) => {
    const { tokens } = parseScreenplay(text());
    expect(countedPageMap(tokens)).toEqual(pageMapOfLayout(layoutOfTokens(tokens)));
  });

  it("lays a long parse out again when asked instead of holding its printed lines", { timeout: 120_000 }, async () => {
    await runnerCaughtUp();
    // One action paragraph of 600,000 lines, as the parse makes it.
    const tokens = [{ type: "action", text: Array(600_000).fill("(MORE)").join("\n"), source_line: 0 }];
    const map = pageMapOf(tokens);
    const layout = layoutOfTokens(tokens);
    expect(layoutOfTokens(tokens)).not.toBe(layout);
    expect(map).toEqual(pageMapOfLayout(layout));
  });
});
