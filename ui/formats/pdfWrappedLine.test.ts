import { describe, expect, it } from "vitest";
import { wrapsFrom, type PlacedLine } from "./pdfWrappedLine";

// Speech rows of our own page: 35 columns from x 180, a row every 12 points.
const above: PlacedLine = { x: 180, y: 660, text: `${"שלום ".repeat(6)}עולם` };
const below = (text: string, at: Partial<PlacedLine> = {}): PlacedLine => ({ x: 180, y: 648, text, ...at });

describe("a row that is the rest of the paragraph above it", () => {
  it.each<[string, PlacedLine, PlacedLine, boolean, sideBySide?: boolean]>([
    ["its first word did not fit after a blank", above, below("131."), true],
    ["its first word would have fitted: typed on a line of its own", { ...above, text: "שלום" }, below("131."), false],
    ["the row above a blank row away", above, below("131.", { y: 636 }), false],
    ["in another column", above, below("131.", { x: 223.2 }), false],
    ["centred, in no column", { ...above, x: 200 }, below("131.", { x: 200 }), false],
    ["broken after a hyphen, where the word would not fit without a blank", { ...above, text: `${"x".repeat(31)}-` }, below("1234"), true],
    ["at the margin, action: the wider column that starts there", { ...above, x: 108, text: "x".repeat(30) }, below("131.", { x: 108 }), false],
    ["at the margin, side-by-side speeches: the narrower one", { ...above, x: 108, text: "x".repeat(23) }, below("131.", { x: 108 }), true, true],
  ])("%s", (_name, first, second, wraps, sideBySide = false) => {
    expect(wrapsFrom(first, second, sideBySide)).toBe(wraps);
  });
});
