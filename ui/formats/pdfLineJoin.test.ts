import { describe, expect, it } from "vitest";
import { joinWrappedLines } from "./pdfLineJoin";

describe("joining the printed lines of one element", () => {
  it.each([
    ["a Latin wrap at a blank", "She opens", "the door.", "She opens the door."],
    ["a hyphenated word", "old-", "fashioned", "old-fashioned"],
    ["Thai broken between two words", "ผมไปสวน", "สาธารณะครับ", "ผมไปสวนสาธารณะครับ"],
    ["a Thai word too long for its line, cut between clusters", "ประเส", "ริฐ", "ประเสริฐ"],
    ["Thai beside a Latin word keeps its blank", "ไปกับ", "John", "ไปกับ John"],
    ["Chinese broken between two characters", "北京", "胡同", "北京胡同"],
  ])("%s", (_, above, below, joined) => {
    expect(joinWrappedLines(above, below)).toBe(joined);
  });
});
